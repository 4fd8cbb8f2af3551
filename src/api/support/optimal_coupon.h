// The optimal coupon of a tranche: the annualised coupon implied by the interest the tranche
// received in a period of the statistics' cash flows, or its coupon in the current period.
#pragma once

#include <cstdint>

#include "api/ocmo.h"
#include "deal/record/deal.h"

// The value of an optimal coupon that cannot be given.
constexpr double CMO_OPTIMAL_COUPON_NONE = 9999999.0;
// The period of cmo_calc_optimal_coupon that asks for the current period.
constexpr int32_t CMO_OPTIMAL_COUPON_CURPER = -1;

// The coupon of tranche `trno` (OCMO_TRANCHE_OVERRIDE: the tranche named by the handle's request
// record, inpval_str, with the interest and balance of the caller's ocmot_vinterest and
// ocmot_vbalance) for `period` of the statistics' vectors, or for the current period (-1).
//
// A tranche that does not float, or floats with a known current rate on every block, has its
// coupon of the period; a floating tranche outside the current period has interest / balance,
// annualised by its first block's accrual days and day-count denominator up to the period's
// pay date. The interest of a projection period is the tranche's INTEREST (OPTIMALINTEREST in
// open modes 2, 8, 9 and 10; less the SURPLUS of the tranche of the latest statistics); the
// balance the one its coupon runs on, at the start of the period. Period 0 gives 0. A tranche
// number outside the deal raises "Bad tranche# %d ". CMO_OPTIMAL_COUPON_NONE when the open mode
// or the tranche kind has no optimal coupon, a vector is missing, the period lies beyond
// ocmot_matures, a block counts days by VECTOR, blocks of different accrual starts or day counts
// are asked outside the current period, or the balance is below 0.01. The current period in
// open modes 2, 8, 9 and 10 needs the tranche's current interest, which the handle does not
// keep: "Optimal coupon of the current period in open mode <m> is not supported yet".
// The two trailing arguments are not read.
double cmo_calc_optimal_coupon(cmop deal, OCMO *handle, int32_t trno, int32_t period,
                               int32_t unused1 = 0, int32_t unused2 = 0);
