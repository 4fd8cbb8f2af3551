// PREPAYMENT scripts: the kind's statement, its parse hook and its exec hook.
#include "symbols/scripts/script_prepay.h"

#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "parser/lexer/parse_cursor.h"
#include "symbols/scripts/script_exec.h"
#include "symbols/scripts/script_parse.h"

// Parses keyword assignments into kind nodes and later runs them. The parse hook stores a
// keyword's position in this table as the node's number, and the exec hook evaluates the node and
// passes that number to cm_store_loancf. The lister turns the number back into a name through the
// same table, so the order here must agree with the CM_PREPAY_ codes.
const char *const script_PREPAY_keyword_list[] = {
    "SMM_FRAC", "SMM", "CPR", "PSA", "ABS", "MHP", "HEP", "PPC", "MDR", "CDR", "SDA", "ORIG_MDR",
    "ORIG_CDR", "SEVERITY", "RECOV_LAG", "DELINQ", "TOPDEAL_DELINQ", "DRAW_SMM", "DRAW_CPR",
    "BALLOON_EXTEND%", "BALLOON_EXTEND", "DEBUG", "DO_SCALE", "SERV_ADV_PRINC%", "SERV_ADV_INT%",
    "SERV_ADV", "ZERO_LOSS_NEAR_BALLOON", "CPY", "CPP", "SPR", "SDR", "TABLE_FILE", "ORIG_SDR",
    "ALLOW_MONTHLY_PREPAY", "ALLOW_MONTHLY_DEFAULT", nullptr};

namespace {

// A BALLOON_EXTEND read from the deal file raises the deal's longest balloon extension at once,
// so that the vectors of the run are sized for it.
void raise_balloon_extension(cmop deal, scrhdlp h, scriptnodep node) {
  if (deal->parse_status != CMO_PARSE_DEAL_FILE || !node->expr) return;
  // The cast drops the fraction, so 6.9 counts as 6 months. The maximum only grows: 6 after 12
  // leaves 12.
  const auto months = static_cast<int32_t>(cm_eval_script_expr(deal, h, node->expr));
  int32_t &longest = deal->run.balloonext.balloonext_nmonths;
  if (months > longest) longest = months;
}

} // namespace

int cm_pars_script_PREPAY(cmop deal, scrhdlp h, scriptnodep *head, scriptnodep *last, int *ended,
                          int) {
  pars_skip_blanks(deal);
  const int32_t code = cm_script_keyword_code(deal, script_PREPAY_keyword_list);
  // Returning before the list or ended is touched leaves the statement to the general grammar.
  if (code < 0) return 0;
  if (code == CM_PREPAY_RECOV_LAG) deal->pps.prepayscript_recov_lag = 1;
  scriptnodep node = cm_script_append_kind_node(deal, head, last, code);
  pars_exact_script(deal, h, "=");
  *ended = 0;
  pars_skip_blanks(deal);
  if (pars_maybe_len(deal, "SERIES")) {
    cm_pars_script_series(deal, h, node);
    // The SERIES form returns with ended at 0 and skips the ";" handling below.
    return 1;
  }
  node->expr = cm_pars_script_expr(deal, h);
  if (code == CM_PREPAY_BALLOON_EXTEND) raise_balloon_extension(deal, h, node);
  if (h->loose_syntax)
    *ended = pars_maybe_char(deal, ';') ? 0 : 1;
  else
    pars_exact_script(deal, h, ";");
  return 1;
}

int cm_exec_script_PREPAY(cmop deal, scrhdlp h, scriptnodep node) {
  // The pool comes from the outermost script's first argument, so a statement inside a function
  // finds it too, while its value is evaluated against the function's own handle.
  scrhdlp script = cm_outermost_script(h);
  auto *pip = static_cast<pool *>(script->args.empty() ? nullptr : script->args[0].v.p);
  if (!pip) cm_errdie(deal, 0, nullptr, "CM_EXEC_SCRIPT_PREPAY: NULL pip", nullptr, nullptr);
  const double value = cm_eval_script_expr_or_series(deal, h, node);
  cm_store_loancf(deal, script, pip, node->number, node, value, nullptr);
  return 0;
}
