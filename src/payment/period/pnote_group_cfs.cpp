// The cash flows of note groups (see payment/period/pnote_group_cfs.h).
#include "payment/period/pnote_group_cfs.h"

#include "collateral/groups/period_cleanup.h"
#include "collateral/groups/pool_posting.h"
#include "collateral/run/group_loss_accums.h"
#include "collateral/run/pool_handover.h"
#include "deal/errors/not_supported.h"
#include "deal/items/blocks.h"
#include "deal/items/group_record.h"
#include "deal/items/pools.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/runstate/period_run_fields.h"
#include "deal/threads/thread_access.h"
#include "payment/credit/credsupp_state.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"
#include "util/restore_on_exit.h"

namespace {

// The public tranche-vector code whose kept flag lets the record carry the days accrued.
constexpr int32_t kTvDaysAccrued = 37;
// The hand-over status word the hook copies for the host: a note group's period.
constexpr int32_t kStageNoteGroup = 2;

void set(double *v, int32_t q, double value) {
  if (v) v[q] = value;
}

// The settlement period holds the tranche's balance alone.
void settlement_period(cmop deal, mb *b, const double *r) {
  b->mb_vbalance[0] = r[DSKIOFLD_BALANCE];
  if (deal->losses_flag) set(b->mb_vperforming_bal, 0, r[DSKIOFLD_BALANCE]);
  set(b->mb_vpikcurbal, 0, r[DSKIOFLD_PIKCURBAL]);
}

// The losses of the tranche's period: its writedown as the principal loss; the interest lost is
// the shortfall carried into the accumulation less what was paid back, and the coupon-cap
// shortfall less its payback. (The accumulated writedown has no pool vector to go to.)
void loss_fields(mb *b, const double *r, int32_t q) {
  set(b->mb_vlossprincipal, q, r[DSKIOFLD_WRITEDOWN]);
  set(b->mb_vlossinterest, q,
      r[DSKIOFLD_INTSHORTTOACCUM] - r[DSKIOFLD_INTSHORTPAIDBACK] + r[DSKIOFLD_COUPONCAPSHORT] -
          r[DSKIOFLD_PAYBACKCPCAPSHORT]);
  set(b->mb_vperforming_bal, q, b->mb_vbalance[q]);
}

// A period after settlement. The block's cells were cleared, so the amounts the tranche does not
// carry (recoveries, penalty points, the work cells) stay 0.
void flow_period(cmop deal, mb *b, const double *r, int32_t q) {
  b->mb_vprincipal[q] = r[DSKIOFLD_PRINCIPAL];
  b->mb_vinterest[q] = r[DSKIOFLD_INTEREST];
  b->mb_vcashflow[q] = r[DSKIOFLD_CASHFLOW];
  b->mb_vbalance[q] = r[DSKIOFLD_BALANCE];
  set(b->mb_voptimalinterest, q, r[DSKIOFLD_OPTIMALINTEREST]);
  set(b->mb_voptinterest2, q, r[DSKIOFLD_OPTIMALINTEREST]);
  if (deal->tranche_vect_requests[kTvDaysAccrued])
    set(b->mb_vdays_accrued, q, r[DSKIOFLD_DAYS_ACCRUED]);
  set(b->mb_vschedprincipal, q, r[DSKIOFLD_SCHEDPRINCIPAL]);
  if (deal->settings.deal_has_prepay_penalties)
    set(b->mb_vprepaypenalty, q, r[DSKIOFLD_PREPAYPENALTY]);
  if (deal->losses_flag) loss_fields(b, r, q);
  set(b->mb_vpikcurbal, q, r[DSKIOFLD_PIKCURBAL]);
  set(b->mb_vpikcurpmt, q, r[DSKIOFLD_PIKCURPMT]);
  set(b->mb_vpikcuramt, q, r[DSKIOFLD_PIKCURAMT]);
  set(b->mb_vunrealized_writedownaccum, q, r[DSKIOFLD_UNREALIZED_WRITEDOWNACCUM]);
  set(b->mb_vimplied_writedown, q, r[DSKIOFLD_IMPLIED_WRITEDOWN]);
}

// The tranches a note group holds: those its notes back, each with its note.
bool has_note_items(const group *g) {
  return g && g->gp_pnote_assoc_mode > 0 &&
         static_cast<size_t>(g->gp_pnote_assoc_mode) <= g->gp_pnote_assoc.size();
}

// Whether the caller's pool cash-flow hook is handed the note's period from here. The hook
// takes the pool cash flows of every deal of the top deal's family once the top deal has it.
// A tranche listed by several note groups is handed over by the group whose number it carries,
// so once; a note that stands in the collateral list is handed over by the collateral run.
bool hook_takes_note(cmop deal, const group *g, const tranche *t) {
  if (!cm_collat_run(deal).ovrd.ipool_cf_fcn) return false;
  if (!cm_collat_run(cm_thread_get_matriarch_cmop(deal)).ovrd.ipool_cf_fcn) return false;
  return t->t_pnote_group == g->gp_no + 1 && !t->t_pnote->used_as_collat;
}

// One note's period(s): in collateral period 1 the settlement period first. The current period
// then goes to the caller's hook as the note pool's (pool number 0: the note is no line of the
// pool list), at hand-over stage 2.
void post_note(cmop deal, mb *work, group *g, const tranche *t) {
  pool *note = t->t_pnote ? t->t_pnote->pip : nullptr;
  if (!note) return;
  const int32_t p = deal->clock.collatper;
  if (p == 1) {
    cm_create_pool_mb_cf_from_trp(deal, work, t, 1);
    cm_pool_to_coll_1per(deal, p - 1, note, work, work, g, 1, 0, 0);
  }
  cm_create_pool_mb_cf_from_trp(deal, work, t, 0);
  cm_pool_to_coll_1per(deal, p, note, work, work, g, 1, 0, 0);
  if (!hook_takes_note(deal, g, t)) return;
  cm_collat_run(deal).ovrd.poolcf_stage = kStageNoteGroup;
  cm_provide_pool_cashflows(deal, note, work, 0, p, p, 0);
}

// The group's period is taken out of its accumulations, rebuilt from its notes and added back.
// While the notes are posted the work block says its per-period rate vectors hold the period's
// values, so the group takes each note's coupon from the tranche's record (set by
// cm_create_pool_mb_cf_from_trp) in place of the note pool's own coupon; the block's byte is put
// back afterwards, on every way out.
void rebuild_group(cmop deal, mb *work, group *g) {
  cm_update_group_delinq_accum_etc(deal, g, 1);
  {
    const cm_restore_on_exit<uint8_t> rates(work->hd.mb_rec_coupons, uint8_t{1});
    for (int32_t i = 0; i < g->gp_pnote_assoc_mode; ++i)
      post_note(deal, work, g, g->gp_pnote_assoc[i]);
  }
  cm_update_group_delinq_accum_etc(deal, g, 0);
}

// The tranches are posted again once the note groups were rebuilt when the deal's re-posting
// byte asks for it; no posting mode for that exists yet. The byte is cleared first, so that a
// trap that takes the error does not meet it again next period.
void repost_tranches(cmop deal) {
  uint8_t &repost = cm_period_run(deal).posting.repost;
  if (!repost) return;
  repost = 0;
  cm_not_supported(deal, "Re-posting of the tranches after the note groups", "pay_tranches");
}

} // namespace

void cm_create_pool_mb_cf_from_trp(cmop deal, mb *block, const tranche *t, int32_t k) {
  const int32_t q = deal->clock.collatper - k;
  const double *r = deal->store.dskio_rec;
  cm_read_tranche_extended(deal, t->t_trno, deal->curper - k, 1.0, 0);
  cm_cleanup_mb_1per(deal, block, q);
  if (q < 1) {
    settlement_period(deal, block, r);
    return;
  }
  flow_period(deal, block, r, q);
  const double interest = r[DSKIOFLD_INTEREST];
  cm_read_tranche_extended(deal, t->t_trno, deal->curper - k - 1, 1.0, 0);
  const double before = r[DSKIOFLD_BALANCE];
  block->mb_vbalance[q - 1] = before;
  if (block->mb_vcoupon && before > 0.0) block->mb_vcoupon[q] = interest / before * 1200.0;
}

void cm_update_pnote_group_cfs(cmop deal) {
  mb *work = cm_thread_get_pool_mbp(deal);
  for (int32_t n = 0; work && deal->v_groups && n <= deal->top_groupno; ++n)
    if (group *g = deal->v_groups[n]; has_note_items(g)) rebuild_group(deal, work, g);
  cm_credsupp(deal).cmo_credsupp_per = -1;
  repost_tranches(deal);
}
