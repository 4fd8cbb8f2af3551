// Number-or-formula values.
#include "parser/front/number_or_expr.h"

#include <cmath>

#include "deal/errors/graded_errors.h"
#include "parser/front/expr_eval.h"
#include "parser/front/expr_prepare.h"
#include "parser/front/expr_wrappers.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"

namespace {

// Reads values written either as a number or as a formula with an optional INIT number, and
// stores, copies and evaluates the resulting pairs. Where a pair has a formula, evaluation uses it
// and ignores the number. Expressions are shared through links, so each holder releases its own.
constexpr char kInitMismatch[] =
    "For constant expr (%s), INIT value (%f) not match constant expr value (%f)";
// An INIT value matches a constant within this fraction of its magnitude.
constexpr double kInitTolerance = 1e-4;

} // namespace

exprp cm_pars_formula_with_init(cmop deal, bool *has_init, double *init) {
  // The guard releases the expression if reading the rest is left by unwinding; clearing
  // parsed.expr below passes ownership to the caller.
  struct guard {
    exprp expr;
    ~guard() { free_expr_unlink(expr); }
  } parsed{cm_pars_expr_full(deal, nullptr, nullptr, 1, !deal->dont_optimize_rules, 0)};
  cm_pars_end_expr(deal);
  *has_init = pars_maybe_len(deal, "INIT") != 0;
  if (*has_init) *init = pars_dbl(deal);
  exprp expr = parsed.expr;
  parsed.expr = nullptr;
  return expr;
}

double cm_pars_dbl_or_expr(cmop deal, exprp *expr, int evaluate) {
  free_expr_unlink(*expr);
  *expr = nullptr;
  if (!cm_pars_starting_expr(deal)) return pars_dbl(deal);
  bool has_init = false;
  double init = 0.0;
  *expr = cm_pars_formula_with_init(deal, &has_init, &init);
  if (expr_is_constant(*expr)) {
    const double value = cm_eval_expr(deal, *expr);
    // The tolerance is relative: INIT 5 allows a difference of 0.0005, INIT 0 none. The expression
    // is released only afterwards because the message prints it.
    if (has_init && std::fabs(value - init) > kInitTolerance * std::fabs(init))
      cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, kInitMismatch, *expr, init, value);
    free_expr_unlink(*expr);
    *expr = nullptr;
    return value;
  }
  if (has_init) return init;
  return evaluate ? cm_eval_expr(deal, *expr) : CMO_UNSET_VALUE;
}

void cm_pars_exprdbl(cmop deal, exprdbl *pair, int evaluate) {
  const double value = cm_pars_dbl_or_expr(deal, &pair->expr, evaluate);
  // An unevaluated formula without INIT leaves the pair's earlier number in place.
  if (value != CMO_UNSET_VALUE) pair->value = value;
}

void cm_clear_exprdbl(cmop, exprdbl *pair) {
  free_expr_unlink(pair->expr);
  *pair = exprdbl{};
}

void cm_cpy_exprdbl(cmop deal, exprdbl *dst, const exprdbl *src) {
  // Clearing comes first, so dst and src must be different pairs.
  cm_clear_exprdbl(deal, dst);
  if (!src) return;
  dst->value = src->value;
  dst->expr = src->expr ? expr_add_link(src->expr) : nullptr;
}

double cm_eval_exprdbl(cmop deal, const exprdbl *pair) {
  return pair->expr ? cm_eval_expr(deal, pair->expr) : pair->value;
}

exprp cm_pars_num_or_expr(cmop deal, double *value) {
  if (!cm_pars_starting_expr(deal)) {
    *value = pars_dbl(deal);
    return nullptr;
  }
  bool has_init = false;
  double init = 0.0;
  // Unlike cm_pars_dbl_or_expr, this keeps a constant formula as an expression and does not
  // compare it with INIT.
  exprp expr = cm_pars_formula_with_init(deal, &has_init, &init);
  *value = has_init ? init : 0.0;
  return expr;
}

double cm_eval_num_or_expr(cmop deal, double value, exprp expr) {
  return expr ? cm_eval_expr(deal, expr) : value;
}
