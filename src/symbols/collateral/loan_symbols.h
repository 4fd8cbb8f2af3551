// LOAN(), POOL() and ASSET(): one evaluator for the three names, reading the deal's current
// pool record. Codes 1 to 57 are the simple cash-flow items; code 1001 (no name maps to it) is
// the loan-level current month that CURMONTH gives in a collateral expression; the attribute
// codes 59 to 183 come later.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"
#include "expr/parseval.h"

// "%s(\"%s\") can be used only in collateral-context expressions."
extern const char CMO_MSG_LOAN_CONTEXT[];

// The internal code of the loan-level current month.
constexpr int32_t CMO_POOLSYM_LOAN_MONTH = 1001;
// The marker before the index in the CONTRIBUTED_AMT form of the argument vector.
constexpr double CMO_POOLSYM_CONTRIBUTED = 9635.0;

// `fcncode` is the calling function's number (only its name is shown in messages); `args` are
// the values after the symbol's index.
double cmo_eval_pool_symnames(cmop deal, exprp expr, int32_t fcncode, int32_t contributed,
                              int32_t index, const double *args, int32_t nargs);
