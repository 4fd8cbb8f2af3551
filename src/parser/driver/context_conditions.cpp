// IFEVAL through the formula front end; TAX from the caller's settings.
#include "parser/driver/context_conditions.h"

#include "expr/parseval.h"
#include "parser/front/expr_eval.h"
#include "parser/front/expr_prepare.h"
#include "parser/lexer/parse_cursor.h"

// Answers the context conditions as 1 or 0, parsing and evaluating a formula for one and reading a
// caller's setting for the other.
int cm_drive_ifeval(cmop deal) {
  pars_skip_blanks(deal);
  // Frees the formula only after its value is compared.
  struct expr_guard {
    char *e;
    ~expr_guard() {
      if (e) free_expr_unlink(e);
    }
  } formula{cm_pars_expr_full(deal, nullptr, nullptr, 1, 1, 1)};
  return cm_eval_expr(deal, formula.e) != 0.0;
}

int cm_drive_tax_run(cmop deal) { return deal->altu && deal->altu->altu_run_taxable_cf ? 1 : 0; }
