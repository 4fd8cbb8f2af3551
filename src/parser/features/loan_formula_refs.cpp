// The reference check and the reader of loan formulas (see parser/features/loan_formula_refs.h).
#include "parser/features/loan_formula_refs.h"

#include <string>

#include "deal/errors/graded_errors.h"
#include "parser/front/expr_prepare.h"
#include "parser/front/expr_wrappers.h"
#include "symbols/functions/deal_callbacks.h"

// Reads loan formulas and, in a separate call, checks one for barred references. The check talks
// to its expression scan through two fields of the deal's symbol record, set before the scan and
// cleared after it.
const char CMO_MSG_LOAN_FORMULA_COLLAT_VAR[] =
    "DEFINE COLLAT %s should not be referred to in %s formula for loan %s";
const char CMO_MSG_LOAN_FORMULA_LOAN_ATTR[] =
    "LOAN(\"%s\") should not be referred to in %s formula for loan %s";

void cm_check_loan_formula_refs(cmop deal, exprp expr, const char *keyword, const pool *pip,
                                int32_t barred) {
  if (!expr || !cm_errchk_applies(deal, CMO_ERRCHK_MODERATE)) return;
  cmo_symbol_fields &s = deal->syms;
  // Reset first, since a name left from an earlier scan would be reported against this formula.
  s.check_found_name = nullptr;
  s.check_pool_symnames = cm_poolsym_barred_names(deal, barred);
  cm_symbl_check_in_expr(deal, CMO_CHECK_LOAN_FORMULA_REFS, expr);
  // The name is copied before the report: a variable's name lives in its table entry.
  const std::string name = s.check_found_name ? s.check_found_name : "";
  // Cleared ahead of both the early return and the report, so neither leaves this formula's
  // pointers in the deal.
  s.check_found_name = nullptr;
  s.check_pool_symnames = nullptr;
  if (name.empty()) return;
  // Both texts take name, keyword and loan in that order, so one call serves either: "#X" picks
  // the DEFINE COLLAT text, "X" the LOAN one.
  cm_graded_errdief(deal, CMO_ERRCHK_MODERATE,
                    name[0] == '#' ? CMO_MSG_LOAN_FORMULA_COLLAT_VAR
                                   : CMO_MSG_LOAN_FORMULA_LOAN_ATTR,
                    name.c_str(), keyword, pip->pi_pnum);
}

exprp cm_pars_loan_formula(cmop deal) {
  exprp expr = cm_pars_expr_full(deal, nullptr, nullptr, 1, deal->dont_optimize_rules ? 0 : 1, 1);
  cm_pars_end_expr(deal);
  return expr;
}
