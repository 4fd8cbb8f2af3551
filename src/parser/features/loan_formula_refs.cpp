// The reference check and the reader of loan formulas (see parser/features/loan_formula_refs.h).
#include "parser/features/loan_formula_refs.h"

#include "deal/errors/graded_errors.h"
#include "parser/front/expr_prepare.h"
#include "parser/front/expr_wrappers.h"
#include "symbols/functions/deal_callbacks.h"

const char CMO_MSG_LOAN_FORMULA_COLLAT_VAR[] =
    "DEFINE COLLAT %s should not be referred to in %s formula for loan %s";
const char CMO_MSG_LOAN_FORMULA_LOAN_ATTR[] =
    "LOAN(\"%s\") should not be referred to in %s formula for loan %s";

namespace {

// The class of cm_symbl_check_in_expr that finds a loan formula's forbidden references and
// leaves the first one's name in the deal's offending-name slot.
constexpr int32_t kLoanRefsClass = 3;

} // namespace

void cm_check_loan_formula_refs(cmop deal, exprp expr, const char *keyword, const pool *pip) {
  if (!cm_errchk_applies(deal, CMO_ERRCHK_MODERATE)) return;
  deal->syms.check_found_name = nullptr;
  cm_symbl_check_in_expr(deal, kLoanRefsClass, expr);
  const char *name = deal->syms.check_found_name;
  deal->syms.check_found_name = nullptr;
  if (!name) return;
  cm_graded_errdief(deal, CMO_ERRCHK_MODERATE,
                    name[0] == '#' ? CMO_MSG_LOAN_FORMULA_COLLAT_VAR
                                   : CMO_MSG_LOAN_FORMULA_LOAN_ATTR,
                    name, keyword, pip->pi_pnum);
}

exprp cm_pars_loan_formula(cmop deal) {
  exprp expr = cm_pars_expr_full(deal, nullptr, nullptr, 1, deal->dont_optimize_rules ? 0 : 1, 1);
  cm_pars_end_expr(deal);
  return expr;
}
