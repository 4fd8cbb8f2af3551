// The blocks at the start of a period and the collateral paid-down tests (see
// payment/interest/block_flags.h).
#include "payment/interest/block_flags.h"

#include <algorithm>

#include "clock/block_dates.h"
#include "clock/deal_clock.h"
#include "clock/intrinsic_balratio.h"
#include "collateral/groups/group_associations.h"
#include "deal/items/expenses.h"
#include "deal/items/hedges.h"
#include "deal/items/irr_records.h"
#include "payment/enhancement/credit_funds.h"
#include "deal/items/item_records.h"
#include "deal/items/lookups.h"
#include "payment/interest/block_earnings.h"
#include "payment/interest/paid_down.h"
#include "util/calendar.h"

namespace {

// An amount below this counts as none.
constexpr double kNothing = 0.0005;
// The hedge-leg state bit that outlives a period.
constexpr int32_t kLegKeptBit = 0x40;
// The intrinsic ratio's slot the period reset recomputes.
constexpr int32_t kIntrinsicPeriodSlot = 16;
// Tranche kinds that are views of the collateral.
constexpr int32_t kFirstCollateralView = 100;

// Balances are not touched here, so the caller can still take blk_begbal from blk_curbal
// afterwards.
void clear_period_amounts(block *b) {
  b->blk_period_int = 0.0;
  b->b_int_reset_diff = 0.0;
  b->b_int_aux = 0.0;
  b->b_intshort_capamt = 0.0;
  b->blk_int_due = 0.0;
  b->blk_int_paid = 0.0;
  b->blk_prin_paid = 0.0;
  b->blk_accrual = 0.0;
  b->blk_from_accrual = 0.0;
  b->blk_cash = 0.0;
  b->blk_cpcap_paidback = 0.0;
  b->blk_princshort_paidback = 0.0;
  b->blk_intshort_as_bal = 0.0;
  b->blk_negam_int = 0.0;
  b->blk_wdbalint_paid = 0.0;
  b->blk_ppen_paid = 0.0;
  b->blk_wd_flags = 0;
  b->blk_int_paid_by_rule = 0;
}

// The credit model's period amounts; the accumulated shortfalls stay.
void clear_credit_amounts(block *b) {
  b->blk_loss_int = 0.0;
  b->blk_shortfall_repaid = 0.0;
  b->blk_princ_loss = 0.0;
  b->blk_princshort_new = 0.0;
  b->blk_wd_period = 0.0;
  b->blk_cpncap_short = 0.0;
  std::fill(std::begin(b->blk_cur_shortfall), std::end(b->blk_cur_shortfall), 0.0);
}

// Whether a block watched for its groups (state 1) leaves the deal in run period n.
bool watched_groups_paid_down(cmop deal, const block *b, int32_t n) {
  // A group number that resolves to nothing keeps the block in the deal. With gp_nassoc at 1 the
  // group's own period decides, and strictly: a gp_paiddown_per of 5 retires the block from run
  // period 6, not 5.
  const group *g = cm_resolve_groupno(deal, b->blk_groupno);
  if (!g) return false;
  if (g->gp_nassoc == 1) return g->gp_paiddown_per < n;
  return cm_all_assoc_groups_paid_down(deal, g, n, 0, 0) != 0;
}

// The coupon-cap rate belongs to one period: the interest step writes it only when the block
// accrues, so a paid-down block or one that pays no interest would show an earlier period's.
void set_up_block(cmop deal, blkp b) {
  cm_init_one_block_flags(deal, b);
  b->b_cap_coupon = 0.0;
  // With stages in the deal, or with ndays_noflags set, the days are counted with mode 0. The
  // preset and skipped marks, b_irregular_per, b_std_days and the rate-reset split then keep what
  // they held before.
  const bool flags = !deal->blocks.cmo_has_nextstage && !deal->intstep.ndays_noflags;
  cmo_init_block_ndays_accrue_int(deal, b, flags ? 1 : 0);
}

void reset_expenses(cmop deal) {
  if (!deal->items.cmo_expenses) return;
  // Group amounts are cleared only in a deal that has expenses; slots of v_groups may be empty.
  for (int32_t g = 0; g <= deal->top_groupno; ++g)
    if (deal->v_groups && deal->v_groups[g]) deal->v_groups[g]->gp_expense_amt = 0.0;
  for (cmo_expense *e = deal->items.cmo_expenses; e; e = e->exp_next) {
    e->exp_curamt = -9999999.0;
    e->exp_paid = 0.0;
  }
}

void reset_hedge_legs(cmop deal) {
  for (hedge *h = deal->items.records.hedges; h; h = h->hg_next)
    for (hleg *l = h->hg_legs; l; l = l->hl_next) {
      // The mask drops the other bits: a state of 0x43 becomes 0x40.
      l->hleg_state &= kLegKeptBit;
      l->hleg_paid = 0.0;
    }
}

bool terminate_reached(cmop deal) {
  const int32_t date = deal->clock.terminate_date;
  if (date <= 0) return false;
  // Turns the date into a count of run periods starting at 1, the scale collatper is compared on.
  // A date in period 15 with startper 4 gives 12, so termination is reached from collatper 12 on.
  const int32_t collat = cm_deal_terminate_date_to_curper(deal, date) - deal->clock.startper + 1;
  return deal->clock.collatper >= collat;
}

// The collateral test for a block's groups.
int32_t block_groups_paid_down(cmop deal, const group *g) {
  if (!g) return 0;
  // A positive gp_paiddown_cap skips the wait for the group's second paid-down period.
  if (g->gp_paiddown_cap <= 0 && deal->clock.collatper < cm_group_second_paiddown_per(g)) return 0;
  if (g->gp_nassoc == 1) return 1;
  return cm_all_assoc_groups_paid_down(deal, g, deal->clock.collatper, 1, 1);
}

// One group still short of its second paid-down period makes the whole deal not paid down. Empty
// slots and groups with a positive cap do not hold it back, and a deal without v_groups counts as
// paid down.
int32_t deal_groups_paid_down(cmop deal) {
  for (int32_t k = 0; k <= deal->top_groupno && deal->v_groups; ++k) {
    const group *g = deal->v_groups[k];
    if (g && g->gp_paiddown_cap <= 0 && deal->clock.collatper < cm_group_second_paiddown_per(g)) return 0;
  }
  return 1;
}

// A credit maturity balance that keeps some block alive overrides a paid-down collateral.
bool kept_alive(cmop deal, blkp given) {
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next) {
    if (!cm_extend_blk_with_cred_maturbal(deal, b)) continue;
    // For the whole deal, or without independent collateral groups, a single extended block is
    // enough. Otherwise it counts only when its group is not independent of the given block's
    // group.
    if (!given || !deal->intstep.collatg_independent ||
        !cm_independent_groups(deal, b->blk_groupno, given->blk_groupno))
      return true;
  }
  return false;
}

// A SAMEAS tranche's copy of its source's record belongs to one period: a period in which the
// action does not copy (the tranche is paid down) must not post the copy of an earlier one.
void free_sameas_copies(cmop deal) {
  if (!deal->items.rules.args.sameas) return;
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next) t->t_sameas_rec.clear();
}

}  // namespace

void cm_init_block_flags(cmop deal) {
  // Run periods count from 1: with startper 3, curper 3 gives 1. A watched block is therefore not
  // retired in the run's first period.
  const int32_t n = deal->curper - deal->clock.startper + 1;
  cmo_items &it = deal->items;
  for (blkp b = it.cmo_blkp_list; b; b = b->blk_next) {
    if (b->b_assoc_state == CMO_ASSOC_PAID_DOWN) continue;
    if (b->b_assoc_state == CMO_ASSOC_WATCHED && n > 1 && watched_groups_paid_down(deal, b, n)) {
      b->b_assoc_state = CMO_ASSOC_PAID_DOWN;
      // The reset must come before the balances are zeroed: it copies blk_curbal to blk_begbal and
      // runs the paid-down check on the balance the block still had. In later periods the state
      // test above skips the block.
      cm_init_one_block_flags(deal, b);
      b->blk_curbal = b->blk_accr_bal = b->b_beg_accr_bal = 0.0;
      continue;
    }
    set_up_block(deal, b);
  }
  for (cmo_irr *irr = it.irrs; irr; irr = irr->irr_next)
    cm_init_one_block_flags(deal, &irr->irr_blk);
  cm_reset_credit_period_amounts(deal);
  free_sameas_copies(deal);
  reset_expenses(deal);
  reset_hedge_legs(deal);
}

void cm_init_one_block_flags(cmop deal, blkp block) {
  clear_period_amounts(block);
  block->blk_begbal = block->blk_curbal;
  if (deal->hdr.credit_deal) clear_credit_amounts(block);
  // Only the exact result CMO_BLOCK_PAID_DOWN sets the mark; another nonzero result leaves it 0,
  // while cm_tranche_paid_down accepts any nonzero result.
  block->blk_paid_down =
      cmo_addl_check_block_paid_down(deal, block, 1, 0) == CMO_BLOCK_PAID_DOWN ? 1 : 0;
  // Clearing b_int_per lets cmo_earnings_on_block compute in mode 1 again. If it still equalled
  // curper, that call would return the blk_period_int zeroed above.
  block->b_int_per = block->b_cpcap_per = 0;
  if (block->blk_intrinsic_balratio)
    cm_calc_pb_intrinsic_balratio(deal, block, kIntrinsicPeriodSlot);
}

void cmo_init_block_ndays_accrue_int(cmop deal, blkp block, int32_t set_flags) {
  const int32_t first = block->blk_cur_stage->stage_first_pay_per;
  const bool all_blocks = cm_all_blocks_int_per(deal, deal->curper, CMO_OPTREDEEM_DUE_BIT) != 0;
  // Before the stage's first pay period the block accrues no days, unless this is a period in
  // which all blocks take interest.
  if (deal->curper < first && !all_blocks) {
    block->b_ndays_accrue = 0;
    if (set_flags) {
      block->b_ndays_preset = 0;
      block->b_accrual_skipped = 1;
    }
    return;
  }
  // Preset days are reused only after the first pay period. A block with blk_float 2 is counted
  // again when flags are set, because the count also sets up its rate-reset split.
  if (deal->curper > first && block->b_ndays_preset > 0 && !all_blocks &&
      !(set_flags && block->blk_float == 2)) {
    block->b_ndays_accrue = block->b_ndays_preset;
    if (set_flags) block->b_accrual_skipped = 0;
    return;
  }
  block->b_ndays_accrue = cm_count_block_ndays_accrue_int(
      deal, block, deal->curdate, cm_block_daycount_code(block, deal->curper), nullptr, set_flags);
  const int32_t terminate = deal->clock.terminate_date;
  // When the termination date calls for an extension, the days just counted are replaced: by 0
  // when b_nominal_pers is 1, else by a count one month back. For curper 8 that count uses the
  // day-count code of period 7.
  if (block->b_extend_at_terminate && all_blocks && terminate > 0 &&
      cm_need_extend_deal_terminate_curper(deal, terminate)) {
    if (block->b_nominal_pers == 1) {
      block->b_ndays_accrue = 0;
    } else {
      // The rule is switched to 1 for this one count and must be put back, since the block
      // outlives the call. With flags set, this count also overwrites b_irregular_per and
      // b_std_days from the first.
      const uint8_t saved = block->b_nominal_rule;
      block->b_nominal_rule = 1;
      block->b_ndays_accrue = cm_count_block_ndays_accrue_int(
          deal, block, addmo_yyyymmdd(deal->curdate, -1),
          cm_block_daycount_code(block, deal->curper - 1), nullptr, set_flags);
      block->b_nominal_rule = saved;
    }
  }
  // An accrual end before its start gives a negative count, which would turn into negative
  // interest.
  if (block->b_ndays_accrue < 0) block->b_ndays_accrue = 0;
}

int32_t cm_extend_blk_with_cred_maturbal(cmop deal, blkp block) {
  // The credit maturity period itself is excluded: with b_credit_mat_per 10, the block can be
  // extended in period 9 but not in 10.
  if (block->b_credit_mat_per == 0 || block->b_credit_mat_per <= deal->curper) return 0;
  if (block->blk_curbal >= kNothing) return 1;
  // With bit 2 set, a block whose balance is gone still counts while it has an accumulated
  // writedown.
  if (block->b_credit_mat_flags & 2) return block->blk_writedown >= kNothing ? 1 : 0;
  return 0;
}

int32_t cm_pay_tranche_collat_paiddown(cmop deal, blkp block) {
  if (deal->curper > deal->clock.endper) return 1;
  const cmo_interest_step &s = deal->intstep;
  if (s.no_collat_paydown) return 0;
  int32_t result = 0;
  // A termination date replaces the cash and group tests: until it is reached the answer is 0,
  // however little collateral is left. Without one, deal cash of at least kNothing is enough to
  // answer 0.
  if (deal->clock.terminate_date > 0) {
    result = terminate_reached(deal) ? 1 : 0;
  } else if (deal->items.rules.run.cmo_deal_cash >= kNothing) {
    return 0;
  } else {
    result = block ? block_groups_paid_down(deal, cm_resolve_groupno(deal, block->blk_groupno))
                   : deal_groups_paid_down(deal);
  }
  // Credit maturity balances can turn a paid-down answer back to 0, but not once termination is
  // reached, nor when group 0 has a positive paid-down cap.
  if (!result || !s.has_credit_matur || terminate_reached(deal)) return result;
  const group *g0 = cm_resolve_groupno(deal, 0);
  if (g0 && g0->gp_paiddown_cap > 0) return result;
  return kept_alive(deal, block) ? 0 : result;
}

int32_t cm_blk_collat_paiddown(cmop deal, blkp block) {
  if (!deal->intstep.collatg_independent) return cm_pay_tranche_collat_paiddown(deal, nullptr);
  const group *g = cm_resolve_groupno(deal, block->blk_groupno);
  // With independent groups only the associated groups are tested; deal cash, the termination date
  // and the last period play no part. An unresolved group counts as not paid down.
  if (!g || !cm_all_assoc_groups_paid_down(deal, g, deal->clock.collatper, 1, 0)) return 0;
  return g->gp_paiddown_cap > 0 || !deal->intstep.has_credit_matur ||
                 !cm_extend_blk_with_cred_maturbal(deal, block)
             ? 1
             : 0;
}

int32_t cm_tranche_paid_down(cmop deal, const tranche *t, int32_t pdwhen) {
  const int32_t mode = pdwhen ? t->t_pdwhen_mode : t->t_pd_mode;
  if (t->t_bal >= kNothing) return 0;
  if (t->t_kind == CMO_TK_COLLATERAL || t->t_kind == CMO_TK_XRS_GROUP ||
      t->t_kind >= kFirstCollateralView)
    return 0;
  if (mode == 0 || mode > 3) return 0;
  // Modes 2 and 3 rest on the tranche balance alone, already found below kNothing. Mode 1 also
  // needs each block to pass its own check, and a tranche without blocks passes.
  if (mode == 2 || mode == 3) return 1;
  for (const trblk *l = t->t_blocks; l; l = l->next) {
    const block *b = l->blk ? l->blk : nullptr;
    if (!b) continue;
    if (cmo_addl_check_block_paid_down(deal, b, 1, pdwhen) == 0) return 0;
  }
  return 1;
}
