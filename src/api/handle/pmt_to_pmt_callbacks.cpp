// The library's own callbacks of payment-by-payment mode (see pmt_to_pmt_callbacks.h).
#include "api/handle/pmt_to_pmt_callbacks.h"

#include <vector>

#include "api/ocmo_pmt_to_pmt.h"
#include "deal/errors/not_supported.h"
#include "deal/record/deal.h"
#include "deal/record/deal_vectors.h"
#include "deal/runstate/assumption_copies.h"
#include "deal/threads/thread_access.h"

namespace {

// Below this (and at 0.0) an index value stands for "not known".
constexpr double kUnknownIndexValue = -1000.0;

} // namespace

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
  // the index's initial value.
  const std::vector<double> &current = deal->clock.cmih_vals;
  double v = 0.0;
  if (index >= 0 && static_cast<size_t>(index) < current.size())
    v = current[static_cast<size_t>(index)];
  else if (deal->vindex_info && index >= 0 && index <= deal->cmo_nindex_info &&
           deal->vindex_info[index])
    v = deal->vindex_info[index]->cmi_init_value;
  if (v < kUnknownIndexValue || v == 0.0)
    cm_not_supported(deal, "Default index value", "cm_get_default_index_val");
  if (h->ocmo_index_fcastp) h->ocmo_index_fcastp->inf_default_flag = 1;
  return v;
}
