// The amortisation schedule of a representative pool: the sum of its members' scheduled
// principal by month, so that the cluster amortises like its members together rather than like
// one average loan. A member is scheduled by the day count of its servicing record (30/360
// without one): at 30/360 the monthly rate is the gross coupon x 30 / 36000, at 30/365 x 30 /
// 36500; the actual-day methods earn the per-day rate (gross / 36000 for ACTUAL360 and
// ACTUALCY360, / 36500 for ACTUAL365 and ACTUALCY365, / 36500 or in leap years / 36600 for
// ACTUALACTUAL) times the days of each calendar month from the month of the collateral pay date
// of period 0 on (a year divisible by 4 is a leap year; the CY methods count no 29 February); a
// VECTOR record schedules by its method at its last position. The payment (when the member has
// none) is the level payment over its remaining term, at 30/360 for the actual-day methods. A
// member with a balloon gives only its payment (entry 0) and the months to its balloon; a member
// of amortisation type 2 pays its whole balance in its last month.
#pragma once

#include <cstdint>
#include <vector>

#include "deal/record/deal.h"

// 1 when the pool's amortisation can be captured by a schedule.
int cm_amort_sched_ok(cmop deal, const pool *pip);
// Adds the pool's scheduled principal into `vec` (grown to what is written) and returns its
// schedule length; `n` is the length so far.
int32_t cm_schedp_calc(cmop deal, pool *pip, int32_t n, std::vector<double> &vec);
// Adds the schedule of a pool that is itself a representative; -1 when it has none.
int32_t cm_schedp_from_picluster(cmop deal, pool *pip, int32_t n, std::vector<double> &vec);
// Builds the representative's schedule from its members.
void cm_calc_picluster_amort_sched(cmop deal, pool *rep);
