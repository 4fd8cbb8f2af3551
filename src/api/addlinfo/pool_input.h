// The rules every pool and loan request shares: the pool comes in inpval_pip, and a pool that
// another public handle owns (a child deal's) is answered through that handle.
#pragma once

#include <cstdint>

#include "api/ocmo_addl_info.h"
#include "deal/items/pools.h"
#include "deal/record/deal.h"

// The pool request `type` is about, to be answered on `deal`; NULL when the request is answered
// already, with its result in `result`: 1 for a missing pool (" requires ocmo_addl_infop->
// inpval_pip != NULL (%d)"), or the result of the owning handle that answered it.
pool *cm_addlinfo_request_pool(OCMO *ocmop, cmop deal, OCMO_ADDL_INFO *info, int32_t type,
                               int32_t no, int &result);

// The servicing record made for a loan feature: made when missing, marked as needing the loan
// callback. NULL only when it cannot be made.
cmpiserv *cm_addlinfo_feature_piserv(cmop deal, pool *pip);
