// The pool cash-flow override of a deal whose first line says CONTRIBUTED_CF: its pools take
// their cash flows from what the deal's contributors hand over.
#pragma once

#include "deal/record/deal.h"

// The deal's pool cash-flow override for CONTRIBUTED_CF deals. The contributed cash flows come
// with the aggregation unions of the collateral runs, which are not built yet: a call raises
// "Pool cash-flow override cm_contribute_pool_cf is not supported yet" and returns 0 when that
// comes back.
int cm_contribute_pool_cf(cmop deal, void *pool);
