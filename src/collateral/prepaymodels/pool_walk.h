// The walk over the pools a prepayment model serves, and the per-pool model loan records that
// carry a model's view of a pool from run to run.
#pragma once

#include <cstdint>

#include "collateral/prepaymodels/model_record.h"
#include "deal/items/pools.h"

// A per-pool step of the walk: (the handle given to the walk, the deal name of the handle whose
// pools are walked, the pool, its position from 1 in its deal, 0, 0).
using ppmdl_pool_fcn = void (*)(OCMO *h, const char *deal_name, pool *p, int32_t position,
                                int32_t, int32_t);

// Walks the pools of h's deal and of every deal of the handle chain that follows it, in list
// order, skipping cash pools, pools that stand for a child deal and TBA loans; calls fn (when
// given) for each other pool, its position restarting at 1 in every deal. Returns the count of
// pools visited.
int32_t ppmdl_count_npools(OCMO *h, ppmdl_pool_fcn fn);

// Builds or refreshes the pool's model loan record: the prepay start year and month, and the
// loan type, class and term class of the model's loan-type step.
void ppmdl_3rd_party_loan_setup(OCMO *h, const char *deal_name, pool *p, int32_t position,
                                int32_t, int32_t);

// The prepay start of h's deal: for a user-instrument deal (name "USER#...") its latest
// pool-data date, for every other deal the first day of its latest update month (of its deal
// date when it was read without update files).
void ppmdl_get_start_dates(OCMO *h, int32_t *year, int32_t *month);

// 1 when the pool's ARM chain holds a step with an index (number 0 or more), else 0.
int ppmdl_is_ever_true_arm(const pool *p);

// Drops the model loan records of the pools the walk from h no longer visits (pools freed by a
// replacement of the collateral list).
void ppmdl_drop_unvisited_loans(OCMO *h, ppi_pmdl &r);

// Messages shared with the run hooks.
extern const char CMO_MSG_PPMDL_NO_INFO[];   // "OCMO_CASHFLOWS (OCMO_PPMDL): to use OCMO's ..."
extern const char CMO_MSG_PPMDL_NO_RECORD[]; // "OCMO_CASHFLOWS (PPMDL): to use OCMO's ..."
