// The pool and loan requests besides the attribute getter: a loan's day count at a date or
// period, its arrearage, student-loan and reverse-mortgage records, loan-value variables, the
// prefunding shift, the collateral period of a pool period, the product type and override-asset
// admissions, the placeholder request, and (api/addlinfo/pool_changes.h) the requests that
// change a loan.
#pragma once

#include <cstdint>

#include "api/ocmo_addl_info.h"
#include "deal/items/pools.h"
#include "deal/items/student_loan.h"
#include "deal/record/deal.h"

// The family's handler (CM_ADDLINFO_POOL_REQUESTS).
int cm_addlinfo_pool_requests(OCMO *ocmop, cmop deal, OCMO_ADDL_INFO *info, int32_t type,
                              int32_t no);

// The loan's student-loan record; without one NULL when `make` is 0, else a new record with its
// defaults (the servicing record made for a loan feature first).
pistl *cm_get_studentloan_info(cmop deal, pool *pip, int32_t make);
