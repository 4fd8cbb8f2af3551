// The two formula calls that the number, integer and macro readers make: evaluate a formula
// that stands at the cursor and is used once, and consume a formula terminator.
//
// Until the deal's symbol and function tables exist, a formula read here may hold numbers,
// operators and the expression language's built-in functions only; a name is a parse error.
#pragma once

#include "deal/deal.h"

// The value of the formula at the cursor; the cursor moves past it. A formula that does not
// parse is a syntax error at the place the parser stopped.
double cm_pars_eval_free_expr(cmop deal);

// Consumes "," or else ";" or else the text XEND; 1 when one was consumed, else 0.
int cm_pars_end_expr(cmop deal);
