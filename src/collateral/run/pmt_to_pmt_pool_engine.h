// One collateral period of an ordinary pool in payment-by-payment mode: the pool's loan engine
// runs every pool period that falls on or before the collateral period, each at the speed the
// deal's payment-by-payment prepayment function gives for it, and the engine's state is kept in
// the pool's own block and work record for the next period.
#pragma once

#include <cstdint>

#include "api/ocmo.h"
#include "deal/record/deal.h"

struct mb;
struct mb_work_fixed;
struct pool;

extern const char CMO_MSG_PMT2PMT_NO_PREPAY_FCN[]; // "Internal error: ... without a prepayment function"

// The payment-by-payment prepayment function as the engine calls it: (top deal's public handle,
// the pool, its 1-based number, the pool period, the calendar month 1 to 12, 0) → the period's
// monthly prepayment rate (a fraction).
using cmo_pmt_prepay_call = double (*)(OCMO *handle, void *pool, int32_t pool_no, int32_t period,
                                       int32_t month, int32_t zero);

// The scenario's per-pool settings handed to the pool's block before its first engine period
// (deal, pool, block); the interface layer that holds the run's assumptions installs it.
using cmo_pool_scenario_fcn = void (*)(cmop deal, pool *pip, mb *block);
void cm_set_pmt2pmt_pool_scenario_fcn(cmo_pool_scenario_fcn fcn);

// Defaulted or delinquent amounts still in the loan's pipeline, or recoveries still to be paid
// out: the calculator goes on running the loan for them after its balance is gone.
bool cm_pmt2pmt_pipeline_pending(const mb_work_fixed &f);

// Starts the engine of a pool that joins the run in collateral `period` (a purchase): the pool
// is converted into a fresh block of its own and its work record set up, as in the run's first
// period, and its loan then runs silently through the pool periods that fall on or before
// `period` (a side run: nothing reaches the groups). From the next collateral period on it runs
// like every other pool. `pool_no` is its 1-based place in the pool list. False when a feature
// of the pool's engine periods was refused (the seam or error is raised).
bool cm_pmt2pmt_start_engine(cmop deal, pool *pip, int32_t pool_no, int32_t period);

// Makes the engine of a paid-down pool again for its restart in collateral `period` (a trade
// that puts balance into it): the pool is converted into a fresh block and its work record set
// up from its terms, and the loan then stands at `period` without running to it. The
// calculator reads the loan's age and remaining term from its period, so the loan stands aged
// by `period`, its level payment made again for the payments left, and its next period reads
// the scenario of period + 1; the pool's own block holds its balance at `period` and nothing
// before. Monthly fixed-rate pools only (else the seam); false when refused.
bool cm_pmt2pmt_restart_engine(cmop deal, pool *pip, int32_t pool_no, int32_t period);

// Runs the pool periods of collateral `period` in `mbp` (the pool's own block; `smbp` the block
// on collateral periods, `mbp` itself without shifting). `first` and `last` get the work
// record's current period at entry and after the last engine period. Returns true when the pool
// produced nothing new: it had ended before, or ended at the first pool period tried.
bool cm_pmt_to_pmt_pip_cf_pool(cmop deal, int32_t pool_no, pool *pip, mb *mbp, mb *smbp,
                               int32_t period, int32_t use_saved, int32_t *first, int32_t *last,
                               int32_t zero);
