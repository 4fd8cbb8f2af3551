// One collateral period of a re-securitised pool in payment-by-payment mode: the pool holds a
// share of a child deal's tranche, so the child is run payment by payment as far as the pool's
// period reaches, and the child tranche's period record, scaled to the share the pool holds, is
// the pool's period in its block. With credit tracking the tranche's losses, recoveries,
// interest shortfalls and deferred interest come with it, the deferred interest the period opens
// with read from the child's period before at the share held then; a PIK, writedown or
// coupon-cap pool takes the tranche's PIK, writedown or coupon-cap shortfall flows.
//
// When the deal moves pool periods onto collateral periods, the pool periods that fall into the
// collateral period (none, one or more) are written in the pool's own block, each moved on into
// the block on collateral periods; a collateral period that none falls into carries the child
// tranche's rates and standing balances of the one before.
//
// A full run converted to payment by payment, and a run whose top handle supplies override
// asset cash flows, take the whole-run form of the pool's flows
// (collateral/run/pmt_to_pmt_reremic_full_run.h), which holds the periods paid before the cutoff
// already dropped as the whole run drops them. A pool without a parsed child deal that the
// standard flows refuse raises its error before anything is written.
//
// In whole-run form a pool period below the servicing record's count of payments before the
// cutoff is dropped, as the whole run drops it, and with shifted periods so is one whose pay
// date is on or before the deal's cutoff: the pool stands at its balance after it, with no
// flows. A child read month by month drops its periods below the count too, each one standing
// at the child's balance after the last payment before the cutoff (the child runs that far in
// the first of them), as the whole run stands from period 0 on: the months give the whole run's
// records. A run
// that saves the child schedules adds each pool period to the pool's saved schedule and closes
// it where the child's data end (collateral/run/saved_child_sched.h).
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct mb;
struct pool;
struct tranche;

// Leaves the child tranche's record of `period`, scaled by `fraction`, in the child's tranche
// work record, a combination tranche's rebuilt from its components' records; true once the
// record is in place. When the assumptions ask for reads past a paid-down tranche
// (cfa_reremic_cfs_special 4), a tranche that paid down before `period` gives the record past
// the child's last period instead: that is a read like any other, not a failure.
bool cm_read_collat_child_tr(cmop deal, cmop child, const tranche *ct, int32_t period,
                             double fraction);

// The results of a collateral period of a re-securitised pool.
constexpr int32_t CM_REREMIC_CELLS = 0;   // the pool's cells of the period were produced
constexpr int32_t CM_REREMIC_NO_DATA = 1; // the child's data end before the period
// An error came back (taken by an error trap): the child tranche, the child's run or its record
// read failed, and nothing was written. Kept apart from the pool's end, which is no error.
constexpr int32_t CM_REREMIC_FAILED = -1;

// Produces collateral period `p` of the pool backed by `child` in `target` (the block on
// collateral periods; the pool's pool periods go through `own` first when the deal shifts them,
// else `own` is not written). On return `lo` holds the last pool period before the collateral
// period and `hi` the last in it. Returns one of the results above. While the child has periods
// beyond this one the pool's group is kept running one period further. The pool's work record
// rides on the write block meanwhile; the deal's collateral define-variables, or else an
// AS_TERMINATION redemption, have it filled from the period.
int32_t cm_pmt_to_pmt_pip_cf_reremic(cmop deal, pool *pip, cmop child, mb *own, mb *target,
                                     int32_t p, int32_t *lo, int32_t *hi);
