// Settlement balances, accrued interest and tranche settlement information.
#include "clock/settlement_info.h"

#include "clock/clock_setup.h"
#include "clock/tranche_coupon.h"
#include "deal/items/record_vectors.h"
#include "util/deal_daycount.h"

// Computes settlement figures in stages, each kept in the record for the next: a block's
// settlement balance feeds its accrued interest and then the factor of the tranches linked to it.
// cm_recalc_coupons_info runs the stages in that order, after setting up the settlement clocks.
double cm_calc_block_settle_bal(cmop, blkp b) {
  b->blk_settle_bal = b->blk_curbal;
  return b->blk_settle_bal;
}

double cm_calc_block_accr_int(cmop deal, blkp b) {
  double accrued = 0.0;
  if (b->b_days_accrued > 0) {
    const double denom = cmo_daycount_denom(deal, b->blk_base_stage.stage_daycount.get(),
                                            deal->conv.forced_dc.get(), 0, deal->settle_date,
                                            b->b_days_accrued);
    // For example, 1,000,000 at a coupon of 6 for 30 days over a denominator of 360 accrues 5,000.
    if (denom > 0.0) accrued = b->blk_settle_bal * b->blk_curcpn / 100.0 * b->b_days_accrued / denom;
  }
  b->blk_accr_int = accrued;
  return accrued;
}

void cm_calc_tranche_settle_info(cmop deal, trp t) {
  constexpr double kLeast = 0.0005;
  double settle_bal = 0.0;
  for (trblk *l = t->t_blocks; l; l = l->next)
    if (blkp b = cmo_link_blockp(deal, l)) settle_bal += b->blk_settle_bal * l->prin_share;
  t->t_settle_factor = t->t_origbal >= kLeast ? settle_bal / t->t_origbal : 0.0;
  t->t_settle_coupon = cm_calc_tranche_coupon(deal, t, CMO_TRCPN_PERIOD, 0);
}

void cm_recalc_coupons_info(cmop deal, int32_t) {
  // Returning here leaves the settlement fields of an earlier computation as they were.
  if (deal->settle_date <= 0 || deal->clock.curper_anchor_date <= 0) return;
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next) {
    cm_setup_block_settle_clock_info(deal, b, deal->settle_date);
    cm_calc_block_settle_bal(deal, b);
    cm_calc_block_accr_int(deal, b);
  }
  // Needs the block loop finished, since a tranche sums blk_settle_bal over all its links.
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next) {
    cm_setup_tr_settle_clock_info(deal, t);
    cm_calc_tranche_settle_info(deal, t);
  }
}
