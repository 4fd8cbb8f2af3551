// Formula evaluation at the cursor.
#include "parser/expr_wrappers.h"

#include <cstring>

#include "deal/errdie.h"
#include "expr/expr_messages.h"
#include "expr/parseval.h"
#include "parser/parse_cursor.h"

namespace {

// Evaluates a one-off formula at the record cursor: it is parsed with no names to look up, the
// cursor moves, and the value is taken before the formula is freed; terminators are consumed
// separately.
const char *const kNoNames[] = {nullptr};

} // namespace

double cm_pars_eval_free_expr(cmop deal) {
  char msg[EXPR_MSG_MAX + 1] = {};
  int32_t stop = 0;
  char *const start = deal->rec_cursor;
  exprp expr = pars_expr_full(start, kNoNames, kNoNames, msg, &stop, start, nullptr, &deal->ctx);
  if (!expr) {
    const size_t len = std::strlen(start);
    const size_t at = stop > 0 && static_cast<size_t>(stop) < len ? static_cast<size_t>(stop) : 0;
    cm_errdie_with_syntax_at_msg(deal, start + at, msg);
    return 0.0;
  }
  // The stop position counts from 1, so stop 5 puts the cursor at start + 4; a negative stop puts
  // it at the end of the text.
  deal->rec_cursor = stop < 0 ? start + std::strlen(start) : start + (stop - 1);
  msg[0] = '\0';
  const double value = eval_expr_full(deal, expr, nullptr, nullptr, 0, nullptr, msg, 0.0);
  free_expr_unlink(expr);
  if (msg[0]) cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, msg, "", "");
  return value;
}

int cm_pars_end_expr(cmop deal) {
  if (pars_maybe_char(deal, ',') || pars_maybe_char(deal, ';')) return 1;
  return pars_maybe_len(deal, "XEND") ? 1 : 0;
}
