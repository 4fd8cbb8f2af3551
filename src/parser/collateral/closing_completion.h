// The closing phase of the pool completion: the completed terms against each other and against
// the deal's limits, fees at two levels, term loans, CURRENCY AT of TBA loans and interest-only
// amortisation, the servicing business-day
// method against the day-count one, business centres of the business-day conventions, a
// balloon beyond the original term, the accrual days that an ACCRUAL_START_DATE gives the first
// periods, the minimum original term, and an update line that drops the deal file's ARM.
#pragma once

#include "deal/items/pools.h" // CMO_POOL_CAT_TERMLOAN
#include "deal/record/deal.h"
#include "parser/collateral/pool_completion.h"

extern const char CMO_MSG_REMTERM_ABOVE_ORIGTERM[];
extern const char CMO_MSG_WALA_ABOVE_ORIGTERM[];
extern const char CMO_MSG_REMTERM_AGE_LIMIT[];
extern const char CMO_MSG_BV_REMTERM_AGE_LIMIT[];
extern const char CMO_MSG_WALA_LIMIT[];
extern const char CMO_MSG_ORIGTERM_LIMIT[];
extern const char CMO_MSG_BALLOON_AT_AGE[];
extern const char CMO_MSG_MASTER_FEE_TWO_LEVELS[];  // "Cannot set Master Service Fee at both ..."
extern const char CMO_MSG_TRUSTEE_FEE_TWO_LEVELS[]; // "Cannot set Trustee Fee at both deal ..."
extern const char CMO_MSG_TBA_CURRENCY_AT_VERSION[]; // "For deal %.200s TBA loan %s CURRENCY ..."
extern const char CMO_MSG_TERM_LOAN_AMORT[];
extern const char CMO_MSG_IO_WITHOUT_BALLOON[];
extern const char CMO_MSG_SERV_BUSINESSDAY[];
extern const char CMO_MSG_BALLOON_ABOVE_ORIGTERM[];
extern const char CMO_MSG_ACCRUAL_START_AFTER_PAYDATE[];
extern const char CMO_MSG_ACCRUAL_START_TOO_FAR[];
extern const char CMO_MSG_MIN_ORIGTERM_ORIGTERM[];
extern const char CMO_MSG_MIN_ORIGTERM_BALLOON[];
extern const char CMO_MSG_ARM_DROPPED[];

// The term limit of the closing checks, in months.
constexpr int32_t CMO_CLOSING_TERM_LIMIT = 1200;
// The periods whose accrual days an ACCRUAL_START_DATE gives.
constexpr int32_t CMO_ACCRUAL_START_PERIODS = 13;

// The phase itself, cm_complete_closing, is declared with the completion's phase slots.
