// The classes' interest to pay (see class_interest.h).
#include "payment/classes/class_interest.h"

#include "deal/errors/not_supported.h"
#include "payment/rules/expectations.h"

namespace {

// The interest per unit of balance a member block earns on its written-down amount in the
// period: 0 for a block that is not due. For a due block it comes from the block's period
// interest and earnings, which are not built yet; false when that stopped the set-up.
bool unit_rate(cmop deal, blkp b, double &rate) {
  rate = 0.0;
  if (!cm_block_is_due(deal, b)) return true;
  cm_not_supported(deal, "Interest per unit of balance of a block", "calc_block_unit_class_int_topay");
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
    if (!unit_rate(deal, b, rate)) return;
    c->class_wdbalint_due += rate * b->blk_princshort_accum;
    if (c->class_shortfalls_earn_int[CMO_SHORTFALL_WDBALINT] == CMO_EARNINT_TRUE)
      b->blk_accum_shortfall[CMO_SHORTFALL_WDBALINT] *= 1.0 + rate;
  }
  if (c->class_shortfalls_earn_int[CMO_SHORTFALL_WDBALINT] != CMO_EARNINT_NO_ACCUM) return;
  class_short = 0.0;
  for (int32_t i = 0; i < c->class_nblocks; ++i)
    c->class_vblocks[i]->blk_accum_shortfall[CMO_SHORTFALL_WDBALINT] = 0.0;
}
