// Interest and other shortfalls of blocks and classes in a period: what arises when a block is
// not paid what it is owed (per block, per class and over a class tree), the interest that
// carried shortfalls earn, and the shortfall kinds' compounding rules.
//
// A block carries each of the twelve shortfall kinds twice: the amount arisen this period
// (blk_cur_shortfall) and the accumulated amount carried forward (blk_accum_shortfall).
#pragma once

#include <cstdint>

#include "deal/items/classes.h"
#include "deal/record/deal.h"

// Compounding modes of a block's shortfall kind (blk_sfc_mode, SHORTFALL_COMPOUND).
enum : uint8_t {
  CMO_SFC_RATE = 0,   // interest at a rate: the block's coupon or the kind's formula
  CMO_SFC_AMT = 1,    // the formula is the interest amount
  CMO_SFC_RESULT = 2, // the formula is the new accumulated amount
};

// Below this a period's shortfall is dropped.
constexpr double CMO_SHORTFALL_TOLERANCE = 0.005;

// The shortfall of kind `kind` that block `b` (of class `c`, or NULL) incurs this period, times
// `factor`: the unpaid interest due (INTEREST, or INTEREST_LOSS when the block had a principal
// loss and its class pays INTEREST_LOSS back; a carried INTEREST shortfall then moves into
// INTEREST_LOSS), the period's principal-loss shortfall, what the interest step placed for
// COUPONCAP and WDBALINT, the block's current non-supported interest shortfall for kinds 5..8.
// Amounts within 0.005 of 0, and every amount of a kind whose computed shortfalls the settings
// ignore, are dropped. The amount is added to the current and the accumulated shortfall; credit
// enhancements may cover the accumulated amount; a class carrying the kind AS_BALANCE adds it to
// the block's balance. A block with an INTSHORT_CAP stops with "... is not supported yet": the
// period's cap amount comes from the interest step.
void cm_calc_shortfalls_block(cmop deal, classp c, blkp b, int32_t kind, double factor);

// The period's shortfalls of a class's member blocks. In a payment-rule period the principal
// allocated and left unpaid becomes the class's ALLOCATION shortfall (none for a dummy class) and
// the allocations are cleared. A class without subclasses then computes kinds 0..3 and 9..11 of
// its blocks that are not paid down (WDBALINT also of paid-down ones): in payment-rule periods
// all of them, otherwise only the blocks due this period, except PRINCIPAL_LOSS, which every block
// gets. A PORTION payback scales the amounts by its formula. With `driver` and the deal's
// nsint_skip_mode, INTEREST is left out.
void calc_shortfalls_class(cmop deal, classp c, int32_t driver);

// calc_shortfalls_class over the tree from `c`: for a class without subclasses, or whose first
// subclass is a dummy class; then for every subclass in order.
void calc_shortfalls_tree(cmop deal, classp c);

// The interest that `base` of shortfall kind `kind` earns for the block this period, by the
// kind's compounding mode (kinds above 4 without their own formula use the NSINT formula): AMT
// the formula's value (0 without), RESULT the formula's value less the accumulated amount, RATE
// the block's interest on `base` for the period's accrual days at the rate of the kind's formula
// (cm_shortfall_compound_rate), else at its coupon (a negative coupon counts as 0), which also
// becomes the block's coupon unless `keep_coupon`; the rate goes to `rate_out` when given.
double cm_calc_int_on_shortfall(cmop deal, blkp b, int32_t kind, double base, int32_t keep_coupon,
                                double *rate_out);

// Every block with a class that is due this period lets its carried shortfalls earn interest by
// its class's SHORTFALL_EARN_INT: TRUE adds the interest on what was carried in (not for a
// paid-down block), NO_ACCUM keeps only this period's amount, AS_BALANCE caps the accumulated
// amount at the balance. The block's principal-loss shortfall follows the accumulated kind.
void cm_shortfalls_earnint(cmop deal);

// The PORTION factor of the class's shortfall kind: its SHORTFALL_PAYBACK PORTION formula's
// value, else 1.
double cm_shortfall_portion_factor(cmop deal, const cmo_class *c, int32_t kind);
