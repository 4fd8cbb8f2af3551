// The scheduled-WAL vector of a pool: the weighted average life of its scheduled cash flows (no
// prepayments, no defaults) as seen from every start period, which the collateral WAL-principal
// item weighs with the pool's balance.
#pragma once

#include "deal/items/pools.h"
#include "deal/record/deal.h"

// Entries of the vector: start periods 0 to 1236.
constexpr int32_t CMO_SCHED_WALS_LEN = 1237;

// Whether the pool has a scheduled-WAL vector to weigh: the deal uses the collateral
// WAL-principal item and the pool is an ordinary loan (not a bond, a revenue or a cash pool).
bool cm_pool_weighs_sched_wals(cmop deal, const pool *pip);

// Runs the pool once through the loan calculator without activity over its whole original
// term and stores, in its servicing record's cmpiserv_sched_wals (the record and the vector made
// when missing), the average life of the scheduled principal paid after each start period p,
// for p from 0 to the original term (at most 1236), at 12 payments a year and a delay of 30
// days. The servicing record is marked so that the per-period loan callback runs for the pool.
void cmo_calc_start_sched_cf_wals_vect(cmop deal, pool *pip);
