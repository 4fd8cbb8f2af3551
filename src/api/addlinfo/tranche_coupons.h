// The tranche coupon requests: the coupon computed for a projection period or for the latest
// update's distribution (OCMOADDLINFO_CALCULATED_COUPON) and the tranche coupon computed now
// (OCMOADDLINFO_TR_COUPON). The coupon arithmetic is the clock's and the statistics'; these
// requests choose the service, check what the caller passed and report the result.
#pragma once

#include <cstdint>

#include "api/ocmo_addl_info.h"
#include "deal/record/deal.h"

// The period values of OCMOADDLINFO_CALCULATED_COUPON that ask for the coupon of the latest
// update's distribution instead of a projection period: -1 the tranche's coupon, -2 for a
// tranche with both principal and notional blocks the coupon weighted by the notional balances.
enum : int32_t {
  CM_ADDLINFO_CALC_COUPON_CDU = -1,
  CM_ADDLINFO_CALC_COUPON_CDU_NOTIONAL = -2,
};

// The family's handler (CM_ADDLINFO_TRANCHE_COUPONS).
int cm_addlinfo_tranche_coupons(OCMO *ocmop, cmop deal, OCMO_ADDL_INFO *info, int32_t type,
                                int32_t no);
