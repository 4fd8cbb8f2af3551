// The script executor: a run resets a script's variables and walks its statement nodes,
// evaluating expressions with the script's callbacks, storing into script variables and deal
// symbol variables and leaving the result of RETURN in the handle's `retval`; script functions
// are called from inside expressions.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"
#include "expr/parseval.h"
#include "symbols/scripts/script_handle.h"

// Statuses of a statement list.
enum : int { CM_SCRIPT_RAN = 0, CM_SCRIPT_RETURNED = 1, CM_SCRIPT_BROKE = 2 };

// Runs the script: 0, or 1 for a NULL handle (the deal's error text is then set). Errors of the
// run are raised on the deal and land at the runner's error target.
int cm_exec_script(cmop deal, scrhdlp h);
// Runs a statement list; returns its status.
int cm_exec_script_node(cmop deal, scrhdlp h, scriptnodep list);
// Calls script function `number` of the calling handle's `fcns` with the argument values of the
// calling expression; returns its result as a number of that expression.
double cm_call_script_function(cmop deal, scrhdlp caller, int32_t number, exprp calling,
                               const double *args, int32_t nargs);
// An expression's value, a string result carrying the deal's shared string code.
double cm_eval_script_expr(cmop deal, scrhdlp h, exprp e);
// The node's SERIES value of the current period when it has one, else its expression's value.
double cm_eval_script_expr_or_series(cmop deal, scrhdlp h, scriptnodep node);
double cm_eval_script_series(cmop deal, scrhdlp h, scriptnodep node);
