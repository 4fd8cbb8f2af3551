// The top deal's private assumption copy and the saved sub-record pointers.
#include "deal/runstate/assumption_copies.h"

#include "api/ocmo_cfassum.h"
#include "deal/errors/not_supported.h"
#include "deal/items/determined_assumptions.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/run_fields.h"
#include "deal/threads/thread_access.h"
#include "deal/runstate/assumptions.h"

namespace {

// The record in `slot`, made zero-filled on first use.
cfassum *made(cmop owner, cfassum *&slot) {
  if (!slot) slot = cmo_alloc_record<cfassum>(owner);
  return slot;
}

// Each kind overwrites a value together with the counts and vectors that go with it, because the
// copy still holds the caller's pointers for those fields. A record of another kind changes
// nothing.
void apply(const cmoddap &r, cfassum *c) {
  switch (r.kind) {
  case CMO_DDA_RECOV_LAG:
    c->cfa_loss_recov_lag = r.recov_lag;
    // Each count is zeroed along with its vector, so the single lag is not overridden by the
    // caller's lag, partial-liquidation or delayed-recovery vectors.
    c->cfa_loss_n_recov_lags = 0;
    c->cfa_loss_vrecov_lags = nullptr;
    c->cfa_loss_vpartliq_frac = nullptr;
    c->cfa_loss_n_delayrec_frac = 0;
    c->cfa_loss_vdelayrec_frac = nullptr;
    return;
  case CMO_DDA_LOSS_SEVERITY:
    c->cfa_loss_severity_method = 0;
    // By the count + 1 convention of cfassum, a count of 1 means two entries, 0 and 1, with entry
    // 1 serving all later periods.
    c->cfa_loss_n_severity = 1;
    c->cfa_loss_vseverity = const_cast<double *>(r.severity);
    c->cfa_loss_severity_forb_method = 0;
    c->cfa_forb_recov.cfaforb_recov_nfrac = 1;
    c->cfa_forb_recov.cfaforb_recov_vfrac = const_cast<double *>(r.recovery);
    c->cfa_loss_vinit_severity = CMO_ZEROVECT;
    return;
  case CMO_DDA_FORB_RECOV:
    c->cfa_loss_severity_forb_method = 0;
    c->cfa_forb_recov.cfaforb_recov_nfrac = 1;
    c->cfa_forb_recov.cfaforb_recov_vfrac = const_cast<double *>(r.recovery);
    return;
  default:
    return;
  }
}

} // namespace

cfassum *cm_update_cmo_ocmo_cfassump(cmop deal) {
  const cmop top = cm_thread_get_matriarch_cmop(deal);
  cfassum *copy = made(top, top->run.adjusted_cfassump);
  if (!copy) return nullptr;
  // A shallow assignment of the whole record, which wipes what an earlier deal applied. It has to
  // come before the deal's own records are applied, or it would undo them.
  if (top->run.ocmo_cfassump) *copy = *top->run.ocmo_cfassump;
  if (deal->run.cmoddap_list) cm_apply_cmodda_info(deal, copy);
  top->run.adjusted_for = deal;
  return copy;
}

void cm_apply_cmodda_info(cmop deal, cfassum *cfa) {
  // A later record wins where two set the same fields: a forbearance recovery after a loss
  // severity replaces the recovery vector but keeps the severity.
  for (const cmoddap *r = deal->run.cmoddap_list; r; r = r->next) apply(*r, cfa);
}

void cmo_update_cfassum_ptrs(cmop deal, int32_t direction) {
  const cmop top = cm_thread_get_matriarch_cmop(deal);
  if (cm_thread_threads_active(deal) && cm_thread_bound_slot(deal)) {
    cm_not_supported(deal, "Saved assumption pointers of", "a worker thread");
    return;
  }
  cfassum *active = top->run.ocmo_cfassump;
  if (!active) return;
  cfassum *saved = top->run.saved_cfassum_ptrs;
  // Every direction other than 0 takes the restore path below.
  if (direction == 0) {
    saved = made(top, top->run.saved_cfassum_ptrs);
    if (!saved) return;
    // The pointers are saved, not what they point at, so the lists must still exist when they are
    // put back.
    saved->cfa_v_addl_ratemodp = active->cfa_v_addl_ratemodp;
    saved->cfa_v_addl_forb_recovp = active->cfa_v_addl_forb_recovp;
    saved->cfa_stlp = active->cfa_stlp;
    return;
  }
  if (!saved) return;
  active->cfa_v_addl_ratemodp = saved->cfa_v_addl_ratemodp;
  active->cfa_v_addl_forb_recovp = saved->cfa_v_addl_forb_recovp;
  active->cfa_stlp = saved->cfa_stlp;
}

void cm_free_assumption_copies(cmop deal) {
  cmo_free_record(deal, deal->run.adjusted_cfassump);
  cmo_free_record(deal, deal->run.saved_cfassum_ptrs);
  deal->run.adjusted_for = nullptr;
  cm_free_cmoddap_list(deal);
}
