// The bond-value factors of a pool, which the collateral run computes: a seam until it is
// joined here.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

void cmo_calc_bv_factors(cmop deal, pool *pip, int32_t mode);
