// The per-period cash-flow items of the loan being processed (LOAN, POOL and ASSET codes 1 to
// 57): balances, principal, interest, losses and recoveries, draws, payment-in-kind amounts,
// forbearance, payment-delinquency amounts, shortfalls, deferred interest and units. While the
// loan is projected (run context) they come from its memory block and work records; otherwise
// (static context: DEFINE COLLAT set-up, deal scripts) from the pool record as parsed.
#pragma once

#include <cstdint>

#include "deal/items/pools.h"
#include "deal/record/deal.h"
#include "deal/runstate/memory_blocks.h"

extern const char CMO_MSG_BAD_LOAN_ARG[];    // "Bad LOAN()/POOL() argument %d"
extern const char CMO_MSG_RW_REREMIC[];      // the re-REMIC warning of DEFINE COLLAT
extern const char CMO_MSG_SW_SELL_COLLAT[];  // the SELL_COLLAT warning
extern const char CMO_MSG_LOAN_NOT_SUPPORTED[]; // "LOAN(\"%s\") is not supported yet"

// Code 58 ("simple_end") gives 1.0; codes outside 1 to 58 are fatal (0 when that returns).
// `contributed` 1 is the CONTRIBUTED_AMT form; `block` is the loan's memory block or NULL.
double cmo_eval_simple_pool_symnames(cmop deal, int32_t code, int32_t contributed, pool *pip,
                                     mb *block);

// The shared steps of the loan symbols.
// Amounts below the deal's near-zero tolerance (when it is above 0), else below `h`, read 0.
double cm_loansym_finish(cmop deal, double v, double h);
// The contributed-amount scaling (`contributed` 0 leaves the value as it is).
double cm_loansym_contributed(cmop deal, pool *pip, double v, int32_t contributed);
// Run context: the deal has a loan block and its script-evaluation flag (the top deal's when the
// deal is its own top deal) is off.
bool cm_loansym_run_context(cmop deal, const mb *block);
