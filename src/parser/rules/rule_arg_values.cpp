// The value readers of payment-rule arguments.
#include "parser/rules/rule_arg_values.h"

#include "parser/front/expr_prepare.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/rules/rule_arg_read.h"
#include "parser/sections/symvar_names.h"
#include "symbols/functions/deal_callbacks.h"

namespace {
constexpr const char *kLabelSchedule = "Schedule";
// The item class of the symbol check that rule expressions go through.
constexpr int32_t kRuleExprCheckClass = CMO_CHECK_RECORD_INDEXES;
} // namespace

bool pra_read_typed(cmop deal, prap *pra) {
  pars_skip_blanks(deal);
  // Kept so that a failed read can be told from a plain integer, since only the latter moves the
  // cursor.
  char *const start = deal->rec_cursor;
  const int32_t typed = pars_typint(deal);
  if (typed == CMO_TYPINT_EXPR) {
    pra->pra_code = PRA_CODE_EXPR;
    pra->pra_expr = cm_pars_expr_full(deal, nullptr, nullptr, 1, !deal->dont_optimize_rules, 1);
    if (pra->pra_expr) cm_symbl_check_in_expr(deal, kRuleExprCheckClass, pra->pra_expr);
    return pra->pra_expr != nullptr;
  }
  if (typed == CMO_TYPINT_DATE) {
    pra->pra_code = PRA_CODE_DATE;
    pra->pra_date = pars_date_chk_errlevel(deal, 0);
    return true;
  }
  if (typed == CMO_TYPINT_DOUBLE) {
    pra->pra_code = PRA_CODE_AMOUNT;
    pra->pra_amount = pars_dbl(deal);
    return true;
  }
  // pars_typint moves past a plain integer only; an error that came back leaves the cursor.
  if (deal->rec_cursor == start) return false;
  // For a plain integer the result of pars_typint is the value itself, which therefore becomes the
  // code.
  pra->pra_code = typed;
  return true;
}

bool pra_read_amount(cmop deal, prap *pra) {
  // The variable is tried first; a negative slot means that none was read, and the text is then
  // taken as a typed value.
  const int32_t slot = cm_pars_varname2(deal, 0, CMO_VARNAME_REFERENCE, 1, 0, 0);
  if (slot >= 0) {
    pra->pra_code = PRA_CODE_SYMVAR_FIRST + slot;
    return true;
  }
  if (!pra_read_typed(deal, pra)) return false;
  // Expressions, dates and reals have negative codes, so a code of 0 or more is an integer. The
  // amount must be copied before the code is overwritten: 250 becomes amount 250 with code -9991.
  if (pra->pra_code >= 0) { // a plain integer
    pra->pra_amount = pra->pra_code;
    pra->pra_code = PRA_CODE_AMOUNT;
  }
  return true;
}

void pra_read_schedule(cmop deal, prap *pra) {
  if (pra_at_quote(deal)) {
    pra_read_name(deal, pra, kLabelSchedule);
    pra->pra_sched_named = 1;
    return;
  }
  // Only this form sets pra_code; after a quoted name, pra_sched_named tells users of the record
  // to look at the name instead.
  pra->pra_code = pars_longint(deal);
}

