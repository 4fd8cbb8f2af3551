// LOAN("REMTERM") and LOAN("FREQ"): a loan's remaining term in months and its payments per year,
// read in run context (a loan block being projected) or static context (set-up, parsing).
#pragma once

#include <cstdint>

#include "deal/items/pools.h"
#include "deal/record/deal.h"
#include "deal/runstate/memory_blocks.h"

// Attribute codes of cmo_pool_symnames served here.
constexpr int32_t CMO_POOLSYM_REMTERM = 104;
constexpr int32_t CMO_POOLSYM_FREQ = 119;

// The remaining term less the periods projected so far (an unset term reads as 0 and is stored).
double cm_loansym_remterm(cmop deal, pool *pip, const mb_work *work);
// Payments per year: in a run 12 over the loan's payment interval; statically the servicing
// record's count, which also fills the record's interval when FREQ never set it. For collateral
// backed by a loaded child deal whose tranche's first block has stages, 12 over the months per
// payment of the stage in force at the matching child pay date, when that stage gives them.
double cm_loansym_freq(cmop deal, pool *pip, const mb_work *work);
