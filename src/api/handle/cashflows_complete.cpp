// The end of a cash-flow run: the completion of a run that reached its end, and what the run's
// clean-up puts back when it fails or stops.
#include <cstring>

#include "api/handle/cashflows_run.h"
#include "api/handle/cashflows_steps.h"
#include "api/handle/tranche_info.h"
#include "api/recorder/call_recorder.h"
#include "api/support/tranche_results.h"
#include "collateral/prepaymodels/run_hooks.h"
#include "deal/items/blocks.h"
#include "deal/record/deal_alloc.h"

namespace {

// The end of every run of a top deal whose handle has a prepayment model: the caller's
// assumptions that a model run replaced come back.
void restore_model_assumptions(const cmo_cf_run &r) {
  if (r.top && r.h->ocmo_ppmdl_infop) ppmdl_restore_cfassum(r.h);
}

} // namespace

void cm_cf_fill_tranche_results(OCMO *h, cmop deal, int32_t storage) {
  cmo_icf_tranches(deal, storage, 0, 0, h->ocmo_tr_vfirst_per, h->ocmo_tr_vlast_prin_per,
                   h->ocmo_tr_vlast_int_per, h->ocmo_tr_vlast_cf_per,
                   h->ocmo_tr_vlast_prin_dealper, h->ocmo_tr_vlast_int_dealper,
                   h->ocmo_tr_start_bal, h->ocmo_tr_accrued, &h->ocmo_alt_accrued, nullptr,
                   nullptr, nullptr);
}

void cm_cf_refresh_tranche_info(OCMO *h, cmop deal, int32_t storage) {
  const cmo_block_fields &b = deal->blocks;
  if (!b.cmo_has_intpay_when && !b.cmo_has_nextstage) return;
  for (const tranche *t = deal->items.cmo_trp_list; t; t = t->t_next) {
    if (storage >= 0 && t->t_trno != storage) continue;
    if (t->t_trno < 0 || t->t_trno > h->ocmo_max_trancheno) continue;
    for (char **texts : {h->ocmo_tranche_names, h->ocmo_tranche_types, h->ocmo_tranche_agents})
      if (texts) cmo_release(deal, texts[t->t_trno]);
    cmo_itninfo(deal, t, h);
  }
}

void cm_cf_put_back(cmo_cf_run &r) {
  cm_cf_clear_first_speed_offset(r.deal);
  restore_model_assumptions(r);
  if (!r.saved) return;
  if (r.top)
    std::memcpy(r.h->ocmo_cfassum.cfa_words2, r.saved_credit_words, sizeof r.saved_credit_words);
  r.h->ocmo_cashflows_force_conv2pmt = r.saved_conv2pmt;
}

void cm_cf_complete(cmo_cf_run &r) {
  restore_model_assumptions(r);
  if (r.top)
    std::memcpy(r.h->ocmo_cfassum.cfa_words2, r.saved_credit_words, sizeof r.saved_credit_words);
  cm_cf_clear_first_speed_offset(r.deal);
  cm_cf_fill_tranche_results(r.h, r.deal, r.storage);
  cm_cf_refresh_tranche_info(r.h, r.deal, r.storage);
  r.h->ocmo_cashflows_force_conv2pmt = r.saved_conv2pmt;
  r.deal->balloonext_refs[0] = r.deal->balloonext_refs[1] = &global_dummy_balloon_extension;
  cm_cf_thread_teardown(r);
  cmo_cashflow_steps_table().complete_cfrun(r.deal);
  r.h->ocmo_run_stage = 4;
  if (r.recorded && isr_recording_active(r.h)) isr_record_end_call(r.h, ISR_CALL_CASHFLOWS);
}
