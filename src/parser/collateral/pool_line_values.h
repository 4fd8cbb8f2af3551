// Values a pool line gets at its end that other parts of the engine own: the deal's static loan
// values, and the offer to turn a mega pool or an R line into a reference to its underlying deal.
#pragma once

#include <cstdint>

#include "deal/items/pools.h"
#include "deal/record/deal.h"

// Evaluates the deal's STATIC LOANVAL variables for the pool: each one's formula, evaluated for
// the loan, is stored as the loan's value unless it gives 9999999 (no value); a variable without
// a formula leaves the loan without a value. (A host loan-value function, which would be asked
// first, cannot be installed.)
void cm_calc_static_loanvals(cmop deal, pool *pip);
// Offers the line for conversion into a reference to its underlying deal. A mega pool of a deal
// opened to explode its pools (inside the partial deal) would convert; those deals are not read
// yet, so it raises "Child deal of mega pool <pool> is not supported yet". Any other line is not
// converted (0).
int cm_convert_mega_to_reremic(cmop deal, pool *pip, int32_t line_kind, int32_t one,
                               int32_t zero1 = 0, int32_t zero2 = 0);
