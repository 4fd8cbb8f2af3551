// The current coupon of a tranche (OCMOADDLINFO_TR_CURRENT_COUPON): the coupon the handle
// published for it, the coupon of the current period after a run, or before any run the coupon
// known at its block's pay date with every index forecast set aside.
#pragma once

#include <cstdint>

#include "api/ocmo.h"
#include "api/ocmo_addl_info.h"
#include "deal/record/deal.h"

// Code 82: `retval_dbl` the coupon, `retval_int` 1 when the coupon is known, else 0.
//  - A tranche without block links, a tranche of one fixed block, and every tranche of a child
//    deal that keeps the cash-flow records of all its tranches take the coupon of the handle's
//    per-tranche coupons (ocmo_tr_coupon; not known while the handle holds none).
//  - Otherwise, once cash flows have run (ocmo_run_stage 4 or more): the tranche's current rate
//    of the stored scenario's results.
//  - Otherwise the tranche's known coupon, the index forecasts set aside (and put back); it
//    counts as known when the tranche has one plain index-floating block (no stages, no coupon
//    formula, a multiplier, no notional formula) whose index history has a value above 0 at the
//    block's need date.
int cm_addlinfo_current_coupon(OCMO *ocmop, cmop deal, OCMO_ADDL_INFO *info, int32_t no);
