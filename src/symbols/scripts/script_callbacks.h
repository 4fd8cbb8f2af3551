// The host callbacks of script expressions. The expression language asks its host for every
// symbol and every non-built-in function; for a script expression the host is the script handle
// and these callbacks answer: script variables and script functions from the handle, the caller's
// symbols and functions through the caller's handlers, and the deal's own symbols and functions
// through the deal's callbacks, in the loan context of the script's pool.
#pragma once

#include <cstdint>

#include "expr/parseval.h"

// Symbol callback (expression handle, symbol number, periods back).
double cmo_eval_script_symnames(void *cbarg, int32_t symno, int32_t lag);
// Function callback (expression handle, function number, argument values, count, 0, 0); also the
// optimiser's function callback while script expressions are parsed.
double cmo_eval_script_funcs(void *cbarg, int32_t fcnno, double *args, int32_t nargs, int32_t zero1,
                             int32_t zero2);
// The error function of every script expression: the message becomes a fatal error of the
// script's deal.
void cm_script_expr_errdie(void *where, const char *message);
