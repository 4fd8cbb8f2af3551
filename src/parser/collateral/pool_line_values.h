// Values a pool line gets at its end that other parts of the engine own: the deal's static loan
// values, and the offer to turn a mega pool or an R line into a reference to its underlying deal.
#pragma once

#include <cstdint>

#include "deal/items/pools.h"
#include "deal/record/deal.h"

// Evaluates the deal's static loan values for the pool: the deal defines none until the DEFINE
// section's loan values come, so there is nothing to evaluate.
void cm_calc_static_loanvals(cmop deal, pool *pip);
// Underlying deals of mega pools and R lines are not read yet: reports no conversion (0).
int cm_convert_mega_to_reremic(cmop deal, pool *pip, int32_t line_kind, int32_t one,
                               int32_t zero1 = 0, int32_t zero2 = 0);
