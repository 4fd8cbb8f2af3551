// Interest on reduced balances (see reduced_balance_interest.h).
#include "payment/period/reduced_balance_interest.h"

#include <cmath>

#include "clock/block_dates.h"
#include "clock/tranche_balances.h"
#include "deal/errors/not_supported.h"
#include "deal/items/block_records.h"
#include "deal/runstate/period_run_fields.h"
#include "payment/interest/block_coupons.h"
#include "payment/interest/block_earnings.h"
#include "payment/rules/debugger_seams.h"
#include "payment/rules/rule_trace.h"

namespace {

// Turns the drop from a block's begin balance to its present balance into interest and adds it to
// b_balred_int_accum. The reduction reaches the earnings call through the period run's
// balred_last_x, not as an argument, so it must be stored first. blk_begbal must still hold the
// earlier balance at that point.
constexpr int8_t kAccrue = 1;       // ACCRUE_ON_NONPAY_BALRED
constexpr int8_t kPayInterest = 2;  // PAY_INT_ON_NONPAY_BALRED
constexpr int8_t kSkippedKind = 2;  // blocks of tranches of this kind earn none
constexpr double kNoReduction = 0.005;

// Drops the day but keeps the year: 20240315 gives 202403, so equal months of different years
// differ. A date of 0 gives 0 and matches no real month.
int32_t month_of(int32_t yyyymmdd) { return yyyymmdd / 100; }

} // namespace

void cm_recalc_pb_optimal_intpay_on_reduced_bal(cmop deal, blkp b) {
  const int8_t mode = b->blk_nonpay_balred;
  if ((mode != kAccrue && mode != kPayInterest) || b->blk_tr_kind == kSkippedKind) return;
  if (b->blk_last_intpay_date == deal->curdate ||
      month_of(b->blk_last_intpay_date) == month_of(deal->curdate))
    return;
  if (mode == kPayInterest) {
    cm_not_supported(deal, "Interest paid on a reduced balance (PAY_INT_ON_NONPAY_BALRED)",
                     "cm_recalc_pb_optimal_intpay_on_reduced_bal");
    return;
  }
  const double now = b->blk_notional ? cm_notional_blkbal2(deal, b, 1, 1, 0, -1) : b->blk_curbal;
  const double x = b->blk_begbal - now;
  // The negated test also returns when the difference is NaN, keeping it out of the running total.
  if (!(std::fabs(x) > kNoReduction)) return;
  cm_period_run(deal).balred_last_x = x;
  // The filled-in date stays on the block, so later calls test it in the month check above.
  if (b->blk_last_intpay_date == 0)
    b->blk_last_intpay_date = cm_blk_paydate_to_prev_int_paydate(deal, b, deal->curdate);
  const int32_t days = cm_count_block_ndays_accrue_int(
      deal, b, deal->curdate, cm_block_daycount_code(b, deal->curper), nullptr, 0);
  // The earnings run at the period's coupon; the block's coupon in force is put back after.
  const double saved = b->blk_curcpn;
  const double coupon = cmo_get_block_coupon(deal, b, 0);
  b->blk_curcpn = coupon;
  const double interest = cmo_earnings_on_block(deal, b, days, 2);
  b->blk_curcpn = saved;
  b->b_balred_int_accum += interest;
  if (cm_dbg_window_open(deal))
    cm_rule_trace(deal, "\niiii  %s Interest %s: $%11.2f =%10.5f%% * $%14.2f\n     (%d days)\n",
                  dbgname_from_blockno(deal, b->blk_no).c_str(), "on BalRed", interest, coupon, x,
                  days);
}

// Call once per period: nothing here marks a block as done, so a second call would add the same
// interest again.
void cm_calc_pb_optimal_intpay_on_reduced_bal(cmop deal) {
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next)
    cm_recalc_pb_optimal_intpay_on_reduced_bal(deal, b);
}
