// The period-0 posting of pools into their groups, which the group aggregation builds: seams
// until they are joined here. Each raises "<function> for deal <name> is not supported yet".
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct mb;

// Clears group `groupno`'s collateral values of period `per`.
void cm_cleanup_grp(cmop deal, int32_t groupno, int32_t per);
// Adds the pool's values of one period from its memory block into group `groupno`.
void cm_pool_to_coll_1per(cmop deal, int32_t per, pool *pip, mb *block, mb *block2,
                          int32_t groupno, int32_t a, int32_t b, int32_t c, int32_t d);
