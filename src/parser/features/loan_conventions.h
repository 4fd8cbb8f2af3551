// The day-count and business-day conventions in force for a loan. A loan's conventions live on
// its servicing record; a staged loan (one whose later ARM stages give conventions of their own,
// marked by CMO_SERV_STAGE_CONVENTIONS) takes those of the stage in force at the loan's age. The
// loan calculator's callbacks, the loan symbols and the collateral runs ask for them period by
// period; at parse time (no work record) the loan's age is its run-time WALA.
#pragma once

#include <cstdint>

#include "deal/items/pools.h"
#include "deal/record/deal.h"
#include "util/business_days.h"
#include "util/deal_daycount.h"

struct mb_work;

// The loan month at which the stage in force is looked up: the work record's period plus its
// age at the start of the run less its age offset, or the pool's run-time WALA without one.
int32_t cm_pi_convention_month(const pool *pip, const mb_work *work);

// The loan's day-count record (NULL: none, which counts as 30/360): its servicing record's, or
// for a staged loan that of the stage in force when a stage with a record of its own applies.
// NULL for a loan without a servicing record.
daycount *cm_pi_daycountp(cmop deal, const pool *pip, const mb_work *work);

// The loan's first (`second` 0) or second (`second` 1) business-day record, chosen as the day
// count is. NULL for a loan without a servicing record and where none was given.
businessday *cm_pi_businessdayp(cmop deal, const pool *pip, const mb_work *work, int second);
