// The balance solve of the loan calculator: the balance a block's projection reaches at a target
// period for a prepayment speed, and the speed that brings it to a target balance there.
#pragma once

#include <cstdint>

#include "deal/runstate/memory_blocks.h"

// The block's balance after `mb_solve_per` periods of a run at `speed` (in the unit of
// `mb_prp_type`); the run clears the cells up to the same period.
double cmbs__dobalprepay(mb *block, double speed);

// The speed in `unit` (1 SMM, 2 CPR, 3 PSA) at which the block's projection has balance
// `target` at period `period` (on the block's age scale); 9999999.0 when the period is not
// after the block's age (the block's `mb_calc_status` is then -3), for any other unit, or when
// no speed between the bounds reaches it. The block's prepayment type and balance are kept.
double cmbs__balprepay(mb *block, int32_t period, double target, int32_t unit);
