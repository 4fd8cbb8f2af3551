// The terms a pool period is posted with: the weight with which the pool's cash flows count in
// its groups (deal/items/pool_weight.h), its pseudo mark, and the cash-flow assumptions of the
// run.
#pragma once

#include "deal/items/pool_weight.h"
#include "deal/record/deal.h"

struct pool;
struct cfassum;

// A pseudo pool (category "pseudo") stands for collateral summed elsewhere.
bool cm_is_pseudo_pool(const pool *pip);
// The run's copy of the cash-flow assumptions, else the caller's; NULL when there are none.
const cfassum *cm_run_cfassum(const cmo *deal);
