// The work record of a pool backed by a child tranche, filled period by period from the child's
// flows in the pool's block, so that the collateral define-variables of the parent read the
// child-backed pool as they read a loan the calculator projects.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct mb;
struct mb_work;
struct pool;

// Fills `wp` (NULL: the block's own work record) for `period` from the block: the period, its
// pay date, the performing balance (the notional with `notional`), the unrealized writedowns
// accumulated and the PIK balance. `scale` is the pool's balance before the period (its
// notional with `notional`): the loan record opens the period at it. With
// `swap_end`, a pool that is its own swap asset closes its swap period.
void cm_fill_reremic_collat_wp(cmop deal, pool *pip, mb *mbp, mb_work *wp, int32_t period,
                               double scale, int32_t notional, int32_t swap_end);
// Fills the block's work record for `period` and runs the close of the loan period (arrears
// flows and the accumulation of the collateral define-variables).
void cm_fill_reremic_collat_definevars(cmop deal, pool *pip, mb *mbp, int32_t period,
                                       double scale, int32_t notional, int32_t swap_end);
