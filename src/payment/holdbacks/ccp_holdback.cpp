// The CCP holdback (see payment/holdbacks/ccp_holdback.h).
#include "payment/holdbacks/ccp_holdback.h"

#include <algorithm>
#include <memory>

#include "deal/record/caller_forecast_owners.h"
#include "deal/runstate/period_run_fields.h"
#include "payment/holdbacks/ccp_holdback_replay.h"
#include "payment/period/period_steps.h"

namespace {

constexpr int32_t kFraction = 1, kAmount = 2; // ocmoccphb_type

// The release the deal frees its record with: the snapshot first.
void release_record(cmoccphbp *r) {
  std::unique_ptr<cmoccphbp> owned(r);
  cmcpy_free_mod(r->ccphb_deal, &r->ccphb_snapshot, 1);
}

// H, Rc and R of a redemption priced at `price_p` in the current period.
void size_holdback(cmop deal, cmoccphbp &r, double price_p) {
  double H = r.ocmoccphb_type == kFraction ? price_p * r.ocmoccphb_amount
             : r.ocmoccphb_type == kAmount ? r.ocmoccphb_amount
                                           : 0.0;
  H = std::clamp(H, 0.0, price_p);
  r.ccphb_holdback = H;
  r.ccphb_recovery = std::clamp(H * r.ocmoccphb_recov_frac, 0.0, H);
  const int32_t R = deal->curper + r.ocmoccphb_delay;
  r.ccphb_release_per = std::max(std::min(R, deal->clock.endper), deal->curper);
}

int arm(cmop deal, cmoccphbp &r, optrp o) {
  if (r.ccphb_optrp || !(o->price_p_paid > 0.0) || !cm_optredeem_ok_for_ccphb(deal, o)) return 0;
  size_holdback(deal, r, o->price_p_paid);
  r.ccphb_price_p = o->price_p_paid;
  r.ccphb_price_i = o->price_i_paid;
  r.ccphb_price_fee = o->price_fee_paid;
  o->price_p_paid -= r.ccphb_holdback - r.ccphb_recovery;
  // A recovery due at once is the whole effect; a later one pays the period again.
  if (r.ccphb_release_per > deal->curper) {
    r.ccphb_optrp = o;
    r.ccphb_state = CM_CCPHB_ARMED;
  }
  return 0;
}

// The replay pays the armed redemption from its first prices less the whole holdback.
int restore_prices(cmoccphbp &r, optrp o) {
  if (r.ccphb_state != CM_CCPHB_REPLAYING || o != r.ccphb_optrp) return 0;
  o->price_p_paid = r.ccphb_price_p - r.ccphb_holdback;
  o->price_i_paid = r.ccphb_price_i;
  o->price_fee_paid = r.ccphb_price_fee;
  return 1;
}

// Every idle period starts from a snapshot, so that an armed redemption can pay it again.
int period_start(cmop deal, cmoccphbp &r) {
  if (r.ccphb_state == CM_CCPHB_REPLAYING) return CM_CCPHB_IS_REPLAY;
  if (r.ccphb_state != CM_CCPHB_IDLE) return 0;
  r.ccphb_optrp = nullptr;
  r.ccphb_deal = deal;
  if (!r.ccphb_snapshot) r.ccphb_snapshot = cmcpy_malloc_mod(deal, nullptr);
  else cmcpy_refreeze(deal, r.ccphb_snapshot);
  cm_ccphb_save_restore_group_cfs(deal, r, 0);
  return 0;
}

// The armed period's end: the first pass is parked at R, the period is paid again from its
// start with the whole holdback kept back, and R gets the difference.
int period_end(cmop deal, cmoccphbp &r) {
  if (r.ccphb_state == CM_CCPHB_REPLAYING) return CM_CCPHB_REPLAY_ENDS;
  if (r.ccphb_state != CM_CCPHB_ARMED) return 0;
  // However the replay ends, even by an error, the holdback is idle again, so that a later run
  // of the deal starts afresh.
  struct back_to_idle {
    cmoccphbp &r;
    ~back_to_idle() { r.ccphb_state = CM_CCPHB_IDLE; }
  } idle{r};
  cm_ccphb_save_recov_cfs(deal, r);
  if (!cmcpy_thaw(deal, r.ccphb_snapshot)) return CM_CCPHB_RUN_ENDS;
  cm_clear_waterfall_report_curper(deal, deal->curper);
  cm_ccphb_save_restore_group_cfs(deal, r, 1);
  r.ccphb_state = CM_CCPHB_REPLAYING;
  cm_pay_1_period(deal);
  r.ccphb_state = CM_CCPHB_IDLE;
  cm_ccphb_calc_recov_cfs(deal, r);
  return CM_CCPHB_RUN_ENDS;
}

} // namespace

int cm_optredeem_ok_for_ccphb(cmop, const cmo_optredeem *o) {
  if (o->as_termination) return 0;
  const bool whole_deal = o->target_type == CMO_OPTR_TARGET_DEAL ||
                          (o->target_type == CMO_OPTR_TARGET_GROUP && o->targets[0] == 0);
  return whole_deal && o->distr_p != CMO_OPTR_DISTR_PAR ? 1 : 0;
}

int cm_setup_ccp_holdback(cmop deal, const ocmoccphb *rec) {
  if (!rec) {
    cm_free_cmoccphbp(deal);
    return 0;
  }
  if (!deal->cmo_ccphb)
    deal->cmo_ccphb = cmoccphbp_owner(std::make_unique<cmoccphbp>().release(), {&release_record});
  cmoccphbp &r = *deal->cmo_ccphb;
  // The snapshot and the group buffer are kept for reuse.
  cmcpy_mod *snapshot = r.ccphb_snapshot;
  std::vector<double> group_cfs = std::move(r.ccphb_group_cfs);
  r = cmoccphbp{};
  r.ccphb_snapshot = snapshot;
  r.ccphb_group_cfs = std::move(group_cfs);
  r.ccphb_deal = deal;
  static_cast<ocmoccphb &>(r) = *rec;
  r.ocmoccphb_delay = std::max(r.ocmoccphb_delay, 0);
  for (const cmo_optredeem *o = deal->items.records.optredeems; o; o = o->optr_next)
    if (cm_optredeem_ok_for_ccphb(deal, o)) return 1;
  return 0;
}

void cm_free_cmoccphbp(cmop deal) { deal->cmo_ccphb.reset(); }

int cm_handle_ccp_holdback(cmop deal, int32_t phase, optrp o) {
  cmoccphbp *r = deal->cmo_ccphb.get();
  if (!r) return 0;
  switch (phase) {
  case CM_CCPHB_PRICE_RESTORE: return o ? restore_prices(*r, o) : 0;
  case CM_CCPHB_ARM: return o ? arm(deal, *r, o) : 0;
  case CM_CCPHB_PERIOD_START: return period_start(deal, *r);
  case CM_CCPHB_PERIOD_END: return period_end(deal, *r);
  case CM_CCPHB_CONDITION:
    return r->ccphb_state == CM_CCPHB_REPLAYING && o && o == r->ccphb_optrp ? 1 : 0;
  default: return 0;
  }
}
