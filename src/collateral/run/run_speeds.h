// The run's prepayment speeds as a deal's pools receive them: the deal's speed type and the
// speed count and vector of the pool memory block the calling thread uses.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct mb;

// The run's speeds of every deal of the tree below `deal`, each once: its speed type, and the
// count and vector of the calling thread's pool block (a pool worker's own block on a worker's
// thread).
void cmo_ispeeds(cmop deal, int32_t speed_type, int32_t n, double *v);

// One deal's run speeds: its speed type, and, when `block` is given (the pool block the calling
// thread uses for the deal), the block's speed count and vector.
void cm_deal_run_speeds(cmop deal, mb *block, int32_t speed_type, int32_t n, double *v);

// One assumption vector for a block: the caller's vector when the block does not own its
// vectors; else a copy in the block's own vector `own` (allocated when missing; n + 1 entries at
// most, up to the vector size), or, without the caller's vector, none (`own` is released).
double *cm_load_block_vector(cmop deal, const mb &m, double *&own, int32_t n, double *v);

// A block's speeds: the count, and the vector as cm_load_block_vector gives it (a block that owns
// its vectors keeps the copy in mb_vprepay).
void cm_load_block_speeds(cmop deal, mb &m, int32_t n, double *v);
