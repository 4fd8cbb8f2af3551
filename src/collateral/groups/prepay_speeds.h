// A collateral group's realised prepayment speed, the PREPAY_SPEED function: one month from the
// group's prepaid amount, several months solved over its pools, or in MAKECDU runs the speeds the
// update file stored. Units: 1 SMM, 2 CPR, 3 PSA, 4 ABS; speeds are in percent.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

extern const char CMO_MSG_PREP_AMOUNT_UNIT[]; // "CM_PREP_AMOUNT_TO_RATE: only SMM/CPR/PSA ..."

// One month's speed of `amount` prepaid out of `base`; a base below 5e-5 gives 0.
double cm_prep_amount_to_rate(cmop deal, int32_t unit, double amount, double base);
// The group's speed in the current month.
double cm_calc_preprate_avg(cmop deal, int32_t groupno, int32_t unit);
// The group's speed over the last `months` months, solved over its pools.
double cm_calc_preprate_irr(cmop deal, int32_t groupno, int32_t unit, int32_t months);
// The speed of the group's update-file history arrays (MAKECDU runs).
double cm_group_hist_prepay(cmop deal, int32_t groupno, int32_t unit, int32_t months);
// PREPAY_SPEED(unit, months) of the group.
double cm_coll_prepay_rate(cmop deal, int32_t groupno, int32_t unit, int32_t months);
