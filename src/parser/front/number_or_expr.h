// Values that deal text may give either as a number or as a formula in brackets: the formula is
// kept and evaluated when the value is needed. A formula that is a constant is evaluated at once
// and not kept; an INIT value after the formula gives the value until it is evaluated.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"
#include "expr/exprdbl.h"
#include "expr/parseval.h"

// What cm_pars_dbl_or_expr returns for a kept formula without INIT value or evaluation.
constexpr double CMO_UNSET_VALUE = -1e20;

// The formula at the cursor with its terminator, and the INIT value after it when one is given
// (*has_init set). INIT may follow the formula, so the formula's terminator is not required. The
// formula is freed when the INIT value does not read.
exprp cm_pars_formula_with_init(cmop deal, bool *has_init, double *init);
// Drops the formula *expr holds; reads a number, or a formula in brackets into *expr (with an
// optional INIT value after it). Returns the number, a constant formula's value (the formula is
// then dropped), the INIT value, the formula's value when `evaluate` is set, or CMO_UNSET_VALUE.
double cm_pars_dbl_or_expr(cmop deal, exprp *expr, int evaluate);
// cm_pars_dbl_or_expr on the pair's formula; the result becomes its value unless it is
// CMO_UNSET_VALUE.
void cm_pars_exprdbl(cmop deal, exprdbl *pair, int evaluate);
// Drops the formula's link and zeroes the pair.
void cm_clear_exprdbl(cmop deal, exprdbl *pair);
// Clears dst, then copies src (when given) with a link of its own to the formula.
void cm_cpy_exprdbl(cmop deal, exprdbl *dst, const exprdbl *src);
// The formula's value when the pair holds one, else its value.
double cm_eval_exprdbl(cmop deal, const exprdbl *pair);
// A formula in brackets at the cursor (its value: the INIT value, else 0), else a number read into
// *value (returns NULL).
exprp cm_pars_num_or_expr(cmop deal, double *value);
// The formula's value when there is one, else the value.
double cm_eval_num_or_expr(cmop deal, double value, exprp expr);
