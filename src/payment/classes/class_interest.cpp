// The classes' interest to pay (see class_interest.h).
#include "payment/classes/class_interest.h"

#include "deal/errors/not_supported.h"
#include "payment/rules/expectations.h"

namespace {

// The interest per unit of balance a member block earns on its written-down amount in the
// period; false when a part not built yet stopped the set-up. A block not due earns nothing. A
// due block's rate is its interest due over its interest base (the notional coupon balance of a
// COUPON_BAL block, else its balance) once its class has a balance and the block has interest of
// the period; a notional block paying on no coupon balance earns nothing otherwise. The rate of a
// SHORTFALL_COMPOUND_RATE formula, and otherwise the block's earnings on a unit balance, come
// from the block earnings of a one-shot balance, which are not built yet.
bool unit_rate(cmop deal, const cmo_class *c, blkp b, double &rate) {
  rate = 0.0;
  if (!cm_block_is_due(deal, b)) return true;
  const bool formula = b->blk_sfc_expr[CMO_SHORTFALL_WDBALINT] != nullptr;
  if (!formula && c->class_balance > 0.0 && b->blk_period_int > 0.0) {
    const double base = b->blk_cpnbal_notional ? b->blk_accr_bal : b->blk_curbal;
    rate = base < 1e-9 ? 0.0 : b->blk_int_due / base;
    return true;
  }
  if (!formula && b->blk_notional && !b->blk_cpnbal_notional) return true;
  cm_not_supported(deal, "Interest per unit of balance from the block's earnings",
                   formula ? "calc_block_unit_class_int_topay" : "cmo_earnings_on_block");
  return false;
}

} // namespace

void cm_setup_class_inttopays(cmop deal) {
  for (classp c = deal->items.cmo_classp_list; c; c = c->class_next) {
    double due = 0.0;
    for (int32_t i = 0; i < c->class_nblocks; ++i) due += c->class_vblocks[i]->blk_int_due;
    c->class_alloc_int = due;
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
    double rate = 0.0;
    if (!unit_rate(deal, c, b, rate)) return;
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
