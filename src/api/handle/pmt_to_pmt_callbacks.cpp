// The library's own callbacks of payment-by-payment mode (see pmt_to_pmt_callbacks.h).
#include "api/handle/pmt_to_pmt_callbacks.h"

#include "api/ocmo_pmt_to_pmt.h"
#include "deal/record/deal.h"
#include "deal/record/deal_vectors.h"
#include "deal/runstate/assumption_copies.h"
#include "deal/threads/thread_access.h"
#include "payment/interest/index_values.h"

double ocmo_wrap_pmt2pmt_prepay_fcn(OCMO *h, void *pool, int32_t ith, int32_t period,
                                    int32_t month, int32_t) {
  cmop deal = h->ocmo_cmop;
  cmop top = cm_thread_get_matriarch_cmop(deal);
  const auto saved = reinterpret_cast<ocmo_pmt_prepay_fcn_t>(top->pmt2pmt_saved_prepay_fcn);
  const double rate = saved ? saved(h, pool, ith, period, month, 0) : 0.0;
  if (top->run.deal_determined_assumptions) cm_update_cmo_ocmo_cfassump(deal);
  return rate;
}

double fake_pmt_to_pmt_index_fcn(OCMO *h, int32_t index, int32_t) {
  cmop deal = h->ocmo_cmop;
  // Before the run's first index look-up has filled the current values, the current value is
  // the index's initial value; an unknown one gives way to the index's default value.
  const cmo_vindex_info *entry =
      deal->vindex_info && index >= 0 && index <= deal->cmo_nindex_info ? deal->vindex_info[index]
                                                                        : nullptr;
  const double v = cm_current_or_default_index_val(deal, entry, index, nullptr);
  if (h->ocmo_index_fcastp) h->ocmo_index_fcastp->inf_default_flag = 1;
  return v;
}
