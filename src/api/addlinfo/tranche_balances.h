// The tranche balance requests: a tranche's principal and notional balances summed over its
// block links, its accumulated principal losses and interest and coupon-cap shortfalls by
// as-of, its non-supported interest shortfalls, its original balance as of an update, its
// balances as of the latest update and its price/yield basis balance.
#pragma once

#include <cstdint>

#include "api/ocmo_addl_info.h"
#include "deal/record/deal.h"

// The family's handler (CM_ADDLINFO_TRANCHE_BALANCES).
int cm_addlinfo_tranche_balances(OCMO *ocmop, cmop deal, OCMO_ADDL_INFO *info, int32_t type,
                                 int32_t no);
