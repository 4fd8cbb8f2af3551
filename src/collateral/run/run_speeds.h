// The run's prepayment speeds as a deal's pools receive them: the deal's speed type and the
// speed count and vector of the pool memory block the calling thread uses.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct mb;

// The run's speeds of a deal: its speed type, and the count and vector of the calling thread's
// pool block (a pool worker's own block on a worker's thread).
void cmo_ispeeds(cmop deal, int32_t speed_type, int32_t n, double *v);

// A block's speeds: the count, and the vector, pointed at when the block does not own its
// vectors, else copied into the block's own (count + 1 entries at most, up to the vector size).
void cm_load_block_speeds(cmop deal, mb &m, int32_t n, double *v);
