// The collateral items a class allocation is computed from: a group's principal and interest
// items and its negative amortisation in the current collateral period. A door of its own, so
// that the allocation code, which reads the shifting-interest records of the rule parser, need
// not see the collateral queries' own item codes.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

double cm_alloc_coll_p(cmop deal, int32_t item, int32_t groupno);
double cm_alloc_coll_i(cmop deal, int32_t item, int32_t groupno);
double cm_alloc_coll_negam(cmop deal, int32_t groupno);
