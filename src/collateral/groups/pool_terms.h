// The terms a pool period is posted with: the weight with which the pool's cash flows count in
// its groups, its pseudo mark, and the cash-flow assumptions of the run.
#pragma once

#include "deal/record/deal.h"

struct pool;
struct cfassum;

// 1.0, unless the deal has FOR_REF_ONLY, SHORT or CURRENCY lines; then SHORT counts -1,
// FOR_REF_ONLY (and any other position code) 0, an ordinary line 1, times the swap rate of a
// CURRENCY line.
double cm_pool_base_weight(const cmo *deal, const pool *pip);
// A pseudo pool (category "pseudo") stands for collateral summed elsewhere.
bool cm_is_pseudo_pool(const pool *pip);
// The run's copy of the cash-flow assumptions, else the caller's; NULL when there are none.
const cfassum *cm_run_cfassum(const cmo *deal);
