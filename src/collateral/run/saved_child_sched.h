// The saved schedule of a re-securitised pool: the child tranche's principal and interest per
// pool payment period, taken from a run of the child deal, so that later runs can drive the
// loan engine with it instead of running the child deal again. The schedule itself is kept on
// the pool's servicing record (`cmo_saved_child_sched`, deal/items/pools.h). Whether a pool runs
// from it is cm_runs_saved_child_sched (deal/items/pool_child_deal.h).
//
// Bit value 1 of the run's `cfa_reremic_cfs_special` saves the schedule while the child deal
// runs (the whole run of one pool, or a payment-by-payment run that starts it at period 1 and
// closes it where the child's data end); bit value 2 runs the pool from the saved schedule.
#pragma once

#include <cstdint>

#include "deal/items/pool_child_deal.h"
#include "deal/items/pools.h"
#include "deal/record/deal.h"
#include "deal/runstate/mb_amort_kinds.h"

struct mb;

// The factor a re-collateralised pool's child amounts refer to: the reference factor the
// parse-time override left in the pool's asset information when the pool's child deal `child`
// is parsed and the record holds one (not the unset -1e-20), else the pool's own factor.
double cm_reremic_reference_factor(const pool *pip, cmop child);

// The schedule is saved in this run: the assumptions ask for it, the deal is the top deal and
// the pool is not pseudo.
bool cm_saves_child_sched(cmop deal, const pool *pip);

// Aligns the pool's remaining term with the payment periods of its child tranche: when the
// stage of the tranche's first block in force at the deal's current date pays less often than
// monthly, the term grows until the child period it ends in is a payment period of that stage.
// Nothing happens unless the pool's child deal is parsed.
void cm_init_saved_child_sched(cmop deal, pool *pip);

// Starts the pool's saved schedule afresh: the pool gets a servicing record, made when missing,
// whose made-by-seasoning mark (bit 128 of its second flag word) is cleared and whose schedule is
// emptied with room for `room` periods, and the remaining term is aligned
// (cm_init_saved_child_sched).
void cm_start_saved_child_sched(cmop deal, pool *pip, int32_t room);

// Adds one child period's amounts at the pool payment period that holds it: a pool paying less
// often than monthly carries the amounts of the months between two payments forward to the
// next payment month (the shift is (remaining term - period) rem months between payments).
// Every entry the schedule grows by starts at zero.
void cm_add_saved_child_sched_1per(cmop deal, const pool *pip, cmo_saved_child_sched &sched,
                                   int32_t period, double principal, double interest);

// Closes the schedule after the child's last period `last`: a tiny balance left at the end is
// added as principal, a lost final principal is restored, and principal is made not to end
// before interest does. `last_balance` and `last_principal` are the child tranche's balance after,
// and principal of, the last period. With `finish` 0 it only returns the saved count.
int32_t cm_setup_saved_child_schedules(cmop deal, pool *pip, cmo_saved_child_sched &sched,
                                       cmop child, int32_t last, int32_t finish,
                                       double last_balance, double last_principal);

// The whole run's schedule of `n` pool periods from the block's balances (`balance`, the
// notional in notional mode) and interest: started, filled period by period with the balance's
// fall as principal, and closed. Returns the saved count, the pool's period count from then on.
int32_t cm_save_child_sched_run(cmop deal, pool *pip, cmop child, const double *balance,
                                const double *interest, const double *principal, int32_t n);

// Switches an engine block, just converted from the pool, over to the pool's saved schedule:
// amortisation kind 5 on the saved vectors, no added rate or first reset, whole percentages
// where the pool takes a share (the saved amounts are already the pool's share), the age that
// leaves the saved count as remaining term, and the payment frequency of the stage in force.
void cm_set_mbs_to_use_saved_scheduled(cmop deal, pool *pip, mb *mbp);
