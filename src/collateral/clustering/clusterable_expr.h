// Penalty formulas that pool clustering can average. LOANYM("MOS_GROSS_INT", m, r) charges m
// months of gross interest at the rate r; the cluster averages m and m x r over its members
// (weighted by their balances) and gives its representative LOANYM("MOS_GROSS_INT", M, R) with
// M the average months and R = (average of m x r) / M, so that the representative charges what
// its members charge together. Any other formula is kept apart by its text.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"
#include "expr/parseval.h"

// The number of values a clusterable formula carries.
constexpr int32_t CM_CLUSTERABLE_NVALUES = 2;

// "CMO_CALC_REMAIN_SCHED_CF:  Internal error while updating clusterable expression"
extern const char CM_MSG_UPDATE_CLUSTERABLE_EXPR[];

// 1 when the formula is LOANYM("MOS_GROSS_INT", m, r) with constant months and rate; then the
// function number is set when asked for and, when a value count is asked for, it is set to
// CM_CLUSTERABLE_NVALUES and `values` receives m and m x r. LOANYM("UNKNOWN") sets the count to 0.
// Any other formula, and a missing one, gives 0.
int cm_expr_is_clusterable(cmop deal, exprp expr, int32_t *fcnno, int32_t *nvalues,
                           double *values);
// Rewrites the formula in `place` as LOANYM("MOS_GROSS_INT", s1, s2 / s1) (a rate of 0 when s1
// is not above 0) when it is a months-of-gross-interest LOANYM; another LOANYM stays as it is. A
// formula that is no LOANYM is an internal error, raised at error-check level 10 and above.
void cm_update_clusterable_expr(cmop deal, exprp *place, double s1, double s2);
