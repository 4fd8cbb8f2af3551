// The deal debugger's services that the rule interpreter writes its trace through. The debugger
// is built with the tranche-interest work; until it is joined here a deal whose debugger is on
// stops at the first trace point with "Deal debugger trace window cm_dbg_window_open is not
// supported yet", and a deal without it runs untraced, as it would with the debugger.
#pragma once

#include "deal/record/deal.h"

struct prp;

// 1 when the debugger's trace window covers the current period and date. A deal without the
// debugger ($_DBG_ON) never has the window open.
int cm_dbg_window_open(cmop deal);
// Writes the text to the debugger's output (mode 0).
void cmo_dbg_io(cmop deal, int mode, char *text);
// The debugger's pause after a traced line.
void cm_enter_or_expr(cmop deal);
// Writes the rule record to the trace as it was written, named from its statement's keyword
// table, with the label of that statement.
void cm_display_payrule(cmop deal, const prp *record, const char *const *names);
