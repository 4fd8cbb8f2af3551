// The deal's single door to the evaluation of its expressions: cm_eval_expr evaluates with the
// deal's callbacks, hands a string result over as the deal's number for that string and bounds
// the result; the wrappers around it evaluate at another period, for another pool, in a fresh
// sticky level of the define-variables, or decide a pool's exclusion from a subset group; an
// expression can be turned into a sticky one and written back as text.
//
// Every wrapper puts back what it moved (the clock, the current pool and its work record, the
// sticky level) on every way out, also when an error raised inside the evaluation passes through
// it, so that a deal never outlives a failed call with its state moved.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"
#include "expr/parseval.h"

struct pool;
struct mb;
struct mb_work;
struct group;

// Largest magnitude of a result, and the smallest positive one kept.
constexpr double CMO_DBL_MAX = 1e30;
constexpr double CMO_DBL_TINY = 1e-40;

// The value of the expression for the deal.
double cm_eval_expr(cmop deal, exprp expr);
// The value at the period.
double cm_force_curper_eval_expr(cmop deal, int32_t period, exprp expr);
// The value for the pool (and its work record or NULL) at the collateral period (negative: the
// clock's own). The pool is evaluated as parsed unless `block`, the memory block of the loan
// being projected, is given: the loan symbols then read its run state.
double cm_eval_pool_expr_collatper(cmop deal, pool *pip, mb_work *workp, exprp expr,
                                   int32_t collatper, mb *block = nullptr);
// The exclusion code of the pool from the subset group at the collateral period: 0 excluded in
// this period and the one before, 2 newly excluded, 3 newly included, 1 included in both. The
// previous code, when known (0 or more), spares the evaluation of the period before.
int32_t cm_eval_subset_group_exclude(cmop deal, pool *pip, group *grp, int32_t collatper,
                                     int32_t prev_code);
// The value in a fresh sticky level whose define-variables are computed again.
double cm_float_sticky_eval_expr(cmop deal, exprp expr);
// Moves the expression into the deal's argument-expression table and replaces the caller's
// handle by EVAL_FLOAT_STICKY of its entry (stored text: the moved expression's).
void cm_expr_force_eval_float_sticky(cmop deal, exprp *expr);
// Writes the expression as text; 0 when written, 1 when not.
int32_t cm_write_expr(cmop deal, exprp expr, char *out, int32_t out_size);
// The value with the given host context and callbacks: string results converted, no bounds.
double cm_eval_script_expr(cmop deal, void *host, exprp expr, expr_sym_callback sym_callback,
                           expr_fcn_callback fcn_callback);

// The deal pay date of a period: the anchor date moved by period - 1 months, with the deal's pay
// day of the period when the clock gives pay days (lowered to the month's length).
int32_t cm_eval_period_date(cmop deal, int32_t period);
