// The payment interval of a loan and the months to its next payment. Loans pay monthly,
// quarterly, semi-annually or annually, and a staged loan can change its frequency from stage
// to stage; the interval comes from the servicing record in force.
#pragma once

#include <cstdint>

#include "deal/items/pools.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_FREQ_TOO_LATE[]; // "FREQ too late"

// The months to the next payment of a loan `m` months from maturity with interval f: m modulo f,
// f for 0.
int32_t cm_months_to_nextpay(int32_t m, int32_t f);

// The loan's payment interval in months (12 / payments per year, at least 1) from the servicing
// record of the stage in force at the loan's month (from `work` when given, else its age). The
// loan's own record caches the interval: a cached value that the frequency no longer gives is
// the fatal "FREQ too late". Raises the deal's largest interval.
int32_t cm_pi_freqmos(cmop deal, pool *pip, const mb_work *work);

// The months until the loan's next payment, 1 to the interval: the months to maturity (from
// `work`, else the remaining term plus the prefund months) modulo the interval, the interval for
// 0; 1 for a monthly loan.
int32_t cm_pi_nextpay(cmop deal, pool *pip, const mb_work *work);

// The loan month of the first payment counted from the cut-off date, or 0 when that payment's
// date lies after `limit_date`. With `first_month` set the first month is 1.
int32_t cm_pi_nextpay_from_cutoff_date(cmop deal, pool *pip, int32_t limit_date,
                                       int first_month);
