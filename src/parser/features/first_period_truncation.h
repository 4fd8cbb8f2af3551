// The first-period truncation of a loan (TRUNCATE_FIRST_PAYMENT): how much of the first
// collateral period a loan accrues when its payments before a truncation date are cut off, and
// how many of its payment dates fall on or before that date.
#pragma once

#include <cstdint>

#include "deal/items/pools.h"
#include "deal/record/deal.h"

// The truncation date that stands for the deal's own settlement date.
constexpr int32_t CMO_TRUNCATE_AT_SETTLEMENT = 99999999;

// The fraction (0 to 1) of the loan's first period that is kept for a truncation date
// `end_date` (CMO_TRUNCATE_AT_SETTLEMENT: the deal's settlement date). `period`, when given,
// holds the limit of the walk over the loan's payment dates (else 1) and receives the number
// of the payment date the walk reached: the limit itself when every payment date up to it lies
// on or before the truncation date, -1 when the truncation date precedes the loan's first
// period (the fraction is then 1).
double cm_calc_1st_per_trunc_frac(cmop deal, pool *pip, int32_t end_date, int32_t *period);
