// The adjustable-rate part of a pool's calculator block: the ARM step in effect, its static
// terms (margin, caps, floors, reset intervals, payment caps, rounding) and the block's index
// path, one index value per reset period, from the index history for resets that lie before the
// projection and from the run's index forecast for the rest.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct mb;
struct pi_arm;
struct pool;
struct cmo_index_vector;

// The fatal message of a block without an index path when there is no usable forecast.
extern const char CMO_MSG_ARM_NEED_INDEXVECT[]; // "CM_PI_TO_MBS_ARM: need malloc'ed indexvect"

// The last step of the chain whose start age is at most age + offset; the first step when none
// qualifies; null for a null chain.
pi_arm *cm_get_current_armp(cmop deal, pi_arm *first, int32_t age, int32_t offset);

// Copies the step's static terms into the block's head, rebuilds its rounding table and, unless
// the block's negative-amortisation type is already fixed (100 or more), derives it.
void cm_pi_to_mbs_arm_static(cmop deal, const pool *pip, const pi_arm *arm, mb *block);

// The forecast vector of the step's index, or null when the step has no index, the index does
// not exist or has no forecast. `filled` receives the cells already filled, `count` the cells in
// use and `by_date` whether values come by date.
const cmo_index_vector *cm_get_arm_index_fcast(cmop deal, const pi_arm *arm, int32_t *filled,
                                               int32_t *count, int32_t *by_date);

// The date whose index value reset period k needs: the deal's collateral pay date of k made the
// loan's pay date by the pool's pay day, less the step's look-back days.
int32_t cm_loan_arm_resetper_to_idx_need_date(cmop deal, const pool *pip, const pi_arm *arm,
                                              int32_t k);

// The index value of the step's index at that date.
double cm_get_index_val_for_loan_arm_resetper(cmop deal, const pool *pip, const pi_arm *arm,
                                              int32_t k);

// Completes the block of an adjustable-rate pool after cm_pi_to_mbs. Whole-path mode (flag 1)
// fills the index path from reset 1; single mode (flag 0) only the entry of `reset_per`.
void cmo_pi_to_mbs_arm(cmop deal, pool *pip, mb *block, int whole_path, int32_t reset_per);
