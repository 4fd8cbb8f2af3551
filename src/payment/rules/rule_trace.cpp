// Trace lines of the rule interpreter (see rule_trace.h).
#include "payment/rules/rule_trace.h"

#include <cstdarg>
#include <cstdio>

#include "deal/items/payrules.h"
#include "payment/rules/debugger_seams.h"

// Formats trace text into a fixed buffer, cutting it at 1023 characters, and hands it to the
// debugger before its prompt; the clause helpers build on this to mark where each shown clause
// ends.
void cm_rule_trace(cmop deal, const char *fmt, ...) {
  char line[1024];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  cmo_dbg_io(deal, 0, line);
  cm_enter_or_expr(deal);
}

void cm_trace_clause(cmop deal, const prp *clause, const char *const *names, bool &displayed) {
  // The marker closes the previous clause, so the first one shown writes none.
  if (displayed && deal->hdr.predefined.dbg_meta) cm_rule_trace(deal, "<META: EOR>\n");
  deal->items.rules.run.when_rec_no = clause->pr_lineno;
  cm_display_payrule(deal, clause, names);
  displayed = true;
}

void cm_trace_clauses_end(cmop deal, bool displayed) {
  if (!displayed) return;
  if (deal->hdr.predefined.dbg_meta) cm_rule_trace(deal, "<META: EOR>\n");
  deal->items.rules.run.when_rec_no = 0;
}
