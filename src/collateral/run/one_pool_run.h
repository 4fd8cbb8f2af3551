// The collateral run of one pool: its whole projection from its source (the loan calculator,
// cash collateral or the caller's override pool function), the deal's shares of its principal
// and interest, its periods moved onto collateral periods, its redemption at the deal's
// termination and its posting into its groups.
#pragma once

#include <cstdint>

#include "api/ocmo.h"
#include "deal/record/deal.h"

struct mb;
struct pool;

extern const char CMO_MSG_POOL_NO_PAYDOWN[];     // "Deal %.200s Pool %.200s does not pay down. ..."
extern const char CMO_MSG_POOL_BEYOND_VECTSIZE[]; // "Internal error: Deal %.200s Pool %.200s CF ..."

// The caller's per-pool speed function of a cash-flow run, called before the pool is projected:
// (top deal's public handle, the pool's block, its agency code, the pool's count in the run, the
// pool, 0). It may change the block's speed settings.
using cmo_pool_speed_fcn = void (*)(void *handle, mb *block, int32_t agency, int32_t ith,
                                    pool *pip, int32_t zero);
// The caller's override pool function (ocmo_override_pool_cf_fcn): (top deal's public handle,
// the pool, its count, the calendar month of the collateral base date, the principal, interest,
// cash-flow and balance vectors of its block with the balance at period 0 filled in, 0, 0). It
// fills periods 1 on and returns their number, the pool's period count.
using ocmo_override_pool_cf_t = int32_t (*)(OCMO *handle, pool *pip, int32_t ith, int32_t month,
                                            double *principal, double *interest,
                                            double *cashflow, double *balance, int32_t zero1,
                                            int32_t zero2);
// The caller's loan progress function (ocmo_loan_progress_fcn): (the deal's public handle, the
// pool, 1, its count, 1 for the top deal, the present-value stage flag, 0, 0, 0, 0). A nonzero
// result asks the run to stop reporting.
using ocmo_loan_progress_t = int32_t (*)(OCMO *handle, pool *pip, int32_t one, int32_t ith,
                                         int32_t top, int32_t pv_stage, int32_t, int32_t, int32_t,
                                         int32_t);

// What cmo_collat_cf_1pool does with the pool: only count its stored periods, run it, or run it
// without reporting it to the caller's progress function (a trade projecting a pool of the run
// again: the run reported the pool already).
enum : int32_t { CMO_POOL_RUN_COUNT = 0, CMO_POOL_RUN = 1, CMO_POOL_RUN_SILENT = 2 };

// Runs pool `pip` (the `ith` of the run) in block `mbp` and adds it into its groups; with `run`
// 0 only the pool's stored period count is returned. `maxper` is the highest collateral period
// reached so far. Returns the pool's number of collateral periods (0 without cash flows), or -1
// when the progress function asked to stop (never in a silent run).
int32_t cmo_collat_cf_1pool(cmop deal, cmo_pool_speed_fcn pool_speed_fcn, int32_t ith, pool *pip,
                            mb *mbp, int32_t run, int32_t maxper);

// The projection of pool `pip`, converted into block `mbp`, from its source: the bond-data
// calculator of a deal made from bond data, the cash collateral's own flows, or the loan
// calculator for periods 1 to `limit` (held to the deal's vectors) with `n` the cells it is
// expected to fill. Returns the number of periods computed, 0 for none.
int32_t cm_project_pool_block(cmop deal, pool *pip, mb *mbp, int32_t n, int32_t limit);
