// Trace lines of the rule interpreter: formatted, written to the deal debugger and followed by
// its pause. Callers write them only while the debugger's trace window is open.
#pragma once

#include "deal/record/deal.h"

void cm_rule_trace(cmop deal, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

struct prp;
// Before a clause of a WHEN, FROM or SUBJECT list runs in the trace window: the end marker of
// the clause shown before it (with the debugger's META lines), the clause's record number for
// the debugger, and the clause named from its keyword table. `displayed` tells whether a clause
// of the list was shown; it becomes true.
void cm_trace_clause(cmop deal, const prp *clause, const char *const *names, bool &displayed);
// After the list: the end marker when a clause was shown, and the record number is cleared.
void cm_trace_clauses_end(cmop deal, bool displayed);
