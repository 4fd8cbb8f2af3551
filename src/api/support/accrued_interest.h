// The payment periods of a tranche and the interest it has accrued at settlement, read from the
// tranche cash-flow store after a run.
#pragma once

#include <cstdint>

#include "deal/items/blocks.h"
#include "deal/record/deal.h"

// 1 when the period is a payment period of the tranche, by its first block: the block's pay
// schedule (a block that pays at the pay-rule dates: the pay-rule test), its INTPAY_WHEN
// condition at the period, the deal's pay-every-period date, the termination period, the
// optional-redemption period when its flags carry the interest bit, and, for a block with an
// interest condition, a stored interest payment in the period (or the period of the block's pay
// date at settlement). A tranche without blocks has none; a bad block number raises the block
// error and answers 0 should it come back.
int32_t cm_is_tr_pay_period(cmop deal, trp tranche, int32_t period);

// The interest the tranche has accrued from its last payment date up to settlement: the share
// of the interest stored for its next payment period that the days accrued make of that
// period's accrual days. `accrued_cash`, when given, is zeroed and receives the same share of
// the stored interest (the accrued cash of the reporting tranche); `ndays`, when given, the
// accrual days of the next payment period. A tranche without blocks, or without a payment
// period up to the run's end, has accrued 0.
double cm_calc_accruedint_with_cf(cmop deal, trp tranche, double *accrued_cash, int32_t *ndays);
