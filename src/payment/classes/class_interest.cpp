// The classes' interest to pay (see class_interest.h).
#include "payment/classes/class_interest.h"

#include "deal/runstate/period_run_fields.h"
#include "payment/interest/block_earnings.h"
#include "payment/rules/compound_rate.h"
#include "payment/rules/expectations.h"

namespace {

// The one-shot balance the block earnings are computed on for a rate per unit of balance.
constexpr double kUnitBalance = 1000000.0;

// The block's earnings for the period's accrual days on the unit balance, per unit.
double earnings_per_unit(cmop deal, blkp b) {
  cm_period_run(deal).balred_last_x = kUnitBalance;
  return cmo_earnings_on_block(deal, b, b->b_ndays_accrue, 2) / kUnitBalance;
}

// The interest per unit of balance a member block earns on its written-down amount in the
// period. A block not due earns nothing. A due block's rate comes from its SHORTFALL_COMPOUND_RATE
// formula; without one it is its interest due over its interest base (the notional coupon
// balance of a COUPON_BAL block, else its balance) once its class has a balance and the block has
// interest of the period; a notional block paying on no coupon balance earns nothing; any other
// block earns at its coupon on a unit balance.
double unit_rate(cmop deal, const cmo_class *c, blkp b) {
  if (!cm_block_is_due(deal, b)) return 0.0;
  if (exprp formula = b->blk_sfc_expr[CMO_SHORTFALL_WDBALINT])
    return calc_block_unit_class_int_topay(deal, b, formula);
  if (c->class_balance > 0.0 && b->blk_period_int > 0.0) {
    const double base = b->blk_cpnbal_notional ? b->blk_accr_bal : b->blk_curbal;
    return base < 1e-9 ? 0.0 : b->blk_int_due / base;
  }
  if (b->blk_notional && !b->blk_cpnbal_notional) return 0.0;
  return earnings_per_unit(deal, b);
}

} // namespace

double calc_block_unit_class_int_topay(cmop deal, blkp b, exprp formula) {
  // The earnings read the formula's rate as the block's coupon; the coupon itself is kept.
  const double coupon = b->blk_curcpn;
  b->blk_curcpn = cm_shortfall_compound_rate(deal, b, formula);
  const double rate = earnings_per_unit(deal, b);
  b->blk_curcpn = coupon;
  return rate;
}

void cm_setup_class_inttopays(cmop deal) {
  for (classp c = deal->items.cmo_classp_list; c; c = c->class_next) {
    double due = 0.0;
    for (int32_t i = 0; i < c->class_nblocks; ++i) due += c->class_vblocks[i]->blk_int_due;
    c->class_alloc_int = due;
    c->class_pay.class_alloc_princ_sum = 0.0;
    cm_setup_class_wdbal_int_topay(deal, c);
  }
}

void cm_setup_class_wdbal_int_topay(cmop deal, classp c) {
  c->class_wdbalint_due = 0.0;
  double &class_short = c->class_carried_shortfalls[CMO_SHORTFALL_WDBALINT];
  if (!c->class_calc_wdbalint || c->class_nsub > 0) {
    class_short = 0.0;
    return;
  }
  for (int32_t i = 0; i < c->class_nblocks; ++i) {
    blkp b = c->class_vblocks[i];
    const double rate = unit_rate(deal, c, b);
    b->blk_wdbalint_due = rate * b->blk_princshort_accum;
    c->class_wdbalint_due += b->blk_wdbalint_due;
    if (c->class_shortfalls_earn_int[CMO_SHORTFALL_WDBALINT] == CMO_EARNINT_TRUE)
      b->blk_accum_shortfall[CMO_SHORTFALL_WDBALINT] *= 1.0 + rate;
  }
  if (c->class_shortfalls_earn_int[CMO_SHORTFALL_WDBALINT] != CMO_EARNINT_NO_ACCUM) return;
  class_short = 0.0;
  for (int32_t i = 0; i < c->class_nblocks; ++i)
    c->class_vblocks[i]->blk_accum_shortfall[CMO_SHORTFALL_WDBALINT] = 0.0;
}
