// Interest paid to blocks, once per deal period before the payment rules pay principal: every
// block earns its interest for the period; in the plain ("drawn") mode a bond block's interest
// leaves the deal collection account at once, in the optimal mode it is left due for the rules.
// IRR pseudo blocks accrue their interest into their balance. Afterwards the collection account
// is checked: the bonds' interest due may not exceed the interest cash the collateral provides
// by more than the deal's tolerance.
//
// Field readings: the collection account is the rule run's cmo_deal_cash; the block's interest
// paid and due are blk_int_paid and blk_int_due, its coupon-cap shortfall of the period
// blk_cpncap_short and the part to accumulate blk_cur_shortfall[COUPONCAP]; a bond block is a
// block of no pseudo tranche; INTPAY_WHEN holds when its value of the period is above 1e-5;
// `int_all_date` is the clock's pay-every-period date; the surplus tolerance of the check is the
// deal's INTEREST tolerance, the root class's unbacked balance class_nosupp_int_bal and its
// interest due the bonds' interest class_bond_int.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// 1 when the block pays interest in period p: at the payment-rule periods for a
// PAY_AT_PAYRULE_DATES block; else on its stage's pay grid, when INTPAY_WHEN holds, from the
// pay-every-period date, at the termination or at an optional redemption that is due.
int32_t cm_block_int_per(cmop deal, blkp block, int32_t p);

// The period's interest of every block (repeat 0), or again within the same period (repeat 1:
// the period totals are kept and no check runs).
void pay_blocks_int(cmop deal, int32_t repeat);

// The block's interest of the period: drawn from the collection account (optimal 0) or left due
// (optimal nonzero, with the INTSHORT_CAP amount and the coupon-cap shortfall taken out).
void pay_block_int(cmop deal, blkp block, int32_t optimal);

// The interest the interest step left due on the blocks that draw their interest from the
// collection account: what the payment rules of a deal whose rules pay coupons still have to pay
// out of the period's cash (rule_int_due).
double cm_rules_interest_due(cmop deal);

// The collection-account check against the cash as it stood before the period's interest was
// drawn. Raises "PAY_BLOCKS_INT: For deal %.200s $ %.2f insufficient collateral interest of %.2f
// to pay bonds interest of %.2f (tol $%.2f)" through the whole-loan reporter.
void cm_collat_int_errchk(cmop deal, double cash_at_start);

// Resets each IRR's balance from its additional-balance list at the run's month.
void cm_check_irrbal_resets(cmop deal);

// Marks the block as carrying current non-supported interest shortfalls, from zero.
void cm_set_pb_has_cur_nsints(cmop deal, blkp block);
