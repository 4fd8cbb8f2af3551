// The amortisation schedule of a representative pool: the sum of its members' scheduled
// principal by month, so that the cluster amortises like its members together rather than like
// one average loan. Members are scheduled at 30/360: the monthly rate is the gross coupon x 30
// / 36000, the payment (when the member has none) the level payment over its remaining term. A
// member with a balloon gives only its payment (entry 0) and the months to its balloon; a member
// of amortisation type 2 pays its whole balance in its last month.
//
// Members whose servicing record sets a day count stop the schedule with "Day-count schedules of
// cluster members for deal <name> is not supported yet".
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
