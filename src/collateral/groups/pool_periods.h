// Pool periods onto collateral periods. The loan calculator runs a pool in its own pay periods;
// under POOL_TO_COLL_SHIFT a pool whose own pay date falls on the other side of a determination
// date belongs to the neighbouring collateral period. This file decides, for each pool period,
// the collateral period its cash falls into, and moves a pool block's vectors, period by period,
// into a block laid out on collateral periods (the shifted block), from which the pool then
// posts into its groups.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct pool;
struct mb;

// "For deal %.200s with POOL_TO_COLL_SHIFT vector OCMOOVRDCF_VPAYDATES is not filled properly
// for asset %s,%s period %d in USER_OVERRIDE_ASSET_CF_FCN"
extern const char CMO_MSG_VPAYDATES_NOT_FILLED[];

// The collateral period of pool period p. p itself for a pseudo pool, without
// POOL_TO_COLL_SHIFT, and for a prefunded or TBA CASH pool; otherwise the period before or
// after p when the pool's pay date lies on or before the previous determination date or after
// this period's, and one period past the termination period for a pay date after the
// termination date. `vpaydates` (entries 0 to `last`; may be NULL) are the caller's pool pay
// dates by pool period: periods past `last` go on month by month from the last entry, negative
// ones count back from entry 0, and an entry of 0 is a fatal error (when a trap takes it, p is
// returned).
int32_t cm_pool_per_to_coll_per(cmop deal, const pool *pip, int32_t p, const int32_t *vpaydates,
                                int32_t last);

// The work-record state the collateral define-variables read, for collateral period q of the
// destination from a source pool period that falls into collateral period cp: the source's
// period fields, with its end and start balances (for q after cp both its end ones; before cp
// both its start ones), the period number q and its date. The destination's work record (and
// its loan record) is made from the source's when missing.
void cm_shift_mb_definevars(cmop deal, const mb *src, mb *dst, int32_t q, int32_t cp);

// Moves pool period p of `src` (pool periods) into `dst` (collateral periods): flows are summed
// over the pool periods that fall into one collateral period (0 where none falls), balances
// and rates carry the last pool period's value on (the pool's period-0 values before its first
// collateral period). Called for p = 1, 2, ... with `final` 0, then once more for the last
// pool period with `final` 1, which carries the balances to the end of the last collateral
// period and leaves the flows alone. `earlier` is 1 when pool periods were shifted into `dst`
// before pool period 1 in this run. A missing destination vector whose source exists is made.
// In payment-by-payment mode a call writes no collateral period past p's own (the later ones are
// written in their own periods), and the deferred-interest balance before p's collateral period
// is the pool's before p. Returns 1 when pool period p + 1 falls into a later collateral period
// than p.
int32_t cm_shift_poolmb_cf(cmop deal, const pool *pip, const mb *src, mb *dst, int32_t p,
                           int32_t final, int32_t earlier, const int32_t *vpaydates, int32_t last);
