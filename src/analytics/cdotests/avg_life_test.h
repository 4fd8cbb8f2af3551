// The CDO average-life tests (AVG_LIFE, AVG_LIFE_NP): the balance-weighted average of the
// average lives of a group's assets, each from its own scheduled flows without prepayments or
// defaults, computed at parse time through the loan calculator.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// The weighted average life in years of group `groupno`'s eligible assets (re-securitised pools
// never count); 0 when none is eligible. Each tested pool keeps ORIGBAL x FACTOR as its current
// balance. The deal's prepayment-penalty switch and shifted pool block are as before the test
// on every way out.
double cm_cdotest_calc_avg_life(cmop deal, int32_t groupno, int include_np);

// The delay in days of an asset paying on `pool_day` (0: none, counted as day 1) in a deal whose
// collateral pays on `deal_day`.
int32_t cm_cdotest_delay_days(int32_t pool_day, int32_t deal_day);
