// The two formula calls that the number, integer and macro readers make: evaluate a formula
// that stands at the cursor and is used once, and consume a formula terminator.
#pragma once

#include "deal/record/deal.h"

// The value of the formula at the cursor, parsed with the deal's name lists (prepared, folded
// unless the deal forbids it, terminator checked); the cursor moves past it. While a number is
// read as an expression (const_expr_mode), at EXTENDED a formula that does not fold to a constant
// is reported ("Constant expected, ..."), and is evaluated unchanged when the report is skipped.
double cm_pars_eval_free_expr(cmop deal);

// Consumes "," or else ";" or else the text XEND; 1 when one was consumed, else 0.
int cm_pars_end_expr(cmop deal);
