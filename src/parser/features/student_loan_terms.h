// How far a student loan can run past its remaining term, as the deal's maximum remaining term
// sees it: the cash-flow vectors must reach every period in which the loan can still pay.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct pistl;
struct pool;

// Months a loan stays alive past its last payment while subsidy or allowance is still owed: the
// payment lag is at most 12 months.
constexpr int32_t CMO_STL_PAYMENT_LAG_MAX = 12;
// Months of income-based repayment after which what is left is forgiven, plus the month in
// which the status starts.
constexpr int32_t CMO_STL_IBR_FORGIVE_SPAN = 301;

// Raises (never lowers) the deal's maximum remaining term to cover student loan `pip`: m, the
// larger of its remaining and book-value remaining terms (an unset one read and written back as
// 0), is covered (a loan whose timeline a caller changed may now run longer); the interest subsidy, when the loan has it, keeps the loan alive for its pay period plus
// the longest lag past m, and so does the special allowance; each IN_IBR entry of the status
// timeline reaches the month of its forgiveness. Returns 1 when the maximum grew, else 0.
int32_t cm_set_max_pools_remterm_stl(cmop deal, pool *pip, const pistl *s);
