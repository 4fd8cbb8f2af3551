// OCMOADDLINFO_GET_PI_INFO: one attribute of a pool or loan (addl_info_no: a GET_PI_* code) and
// the next pay date of a pool.
#pragma once

#include <cstdint>

#include "api/ocmo_addl_info.h"
#include "deal/items/pools.h"
#include "deal/record/deal.h"

// GET_PI_ACCRUEDINT asked outside the caller's pool cash-flow callback.
extern const char OCMO_MSG_ACCRUEDINT_OUTSIDE_POOL_CF[];

// The request's handler (family CM_ADDLINFO_POOL_ATTRIBUTES). An attribute code outside the
// GET_PI_* codes answers 0 with every output unset.
int cm_addlinfo_get_pi_info(OCMO *ocmop, cmop deal, OCMO_ADDL_INFO *info, int32_t type,
                            int32_t no);

// The pool period of the pool's next payment: its months to the next payment when given (1 or
// more), else for a pool paying every s = 12 / payments-per-year months (1 when 0) after f
// prefunding months, f + (remaining term - f) mod s, and one period more when that is f; 1
// without servicing record.
int32_t cm_pip_next_pay_month(const pool *pip);

// The pool's next pay date (yyyymmdd), through the date conversions of the handle that owns the
// pool (`ocmop` for a pool no handle owns): the date of its next pay month, moved to the loan's
// pay day when the two lie in different months from the maturity date; 0 for a pool whose
// factor (or balance) is 0. A pool on a child deal raises "not supported yet".
int32_t cm_get_pip_next_paydate(OCMO *ocmop, pool *pip);
