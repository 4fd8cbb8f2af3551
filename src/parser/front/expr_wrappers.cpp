// Formula evaluation at the cursor and the formula terminator.
#include "parser/front/expr_wrappers.h"

#include "deal/errors/graded_errors.h"
#include "expr/parseval.h"
#include "parser/front/expr_eval.h"
#include "parser/front/expr_prepare.h"
#include "parser/lexer/parse_cursor.h"
#include "symbols/functions/deal_callbacks.h"

namespace {

constexpr char kConstantExpected[] = "Constant expected, however \"%s\" is not a constant expr";

// The parsed formula, freed on every way out.
struct expr_guard {
  exprp expr;
  ~expr_guard() { free_expr_unlink(expr); }
};

} // namespace

double cm_pars_eval_free_expr(cmop deal) {
  const expr_guard parsed{cm_pars_expr_full(deal, nullptr, nullptr, 1, !deal->dont_optimize_rules, 1)};
  // Folds here even when dont_optimize_rules kept the parser from folding, so the constant test
  // does not depend on that setting; otherwise 2*3 could still be an operator tree and be
  // reported.
  if (deal->const_expr_mode && cm_errchk_applies(deal, CMO_ERRCHK_EXTENDED)) {
    optimize_expr2(deal, parsed.expr, nullptr, cmo_pars_dbl_optimizable_check_userfuncs,
                   cmo_eval_userfuncs);
    if (!expr_is_constant(parsed.expr))
      cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, kConstantExpected, parsed.expr);
  }
  // The value is computed before the guard's destructor frees the tree, so the result must not
  // refer to it.
  return cm_eval_expr(deal, parsed.expr);
}

int cm_pars_end_expr(cmop deal) {
  // Short-circuiting consumes at most one terminator: at ",;" the comma goes and the semicolon
  // stays.
  if (pars_maybe_char(deal, ',') || pars_maybe_char(deal, ';')) return 1;
  return pars_maybe_len(deal, "XEND") ? 1 : 0;
}
