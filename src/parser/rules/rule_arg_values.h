// The value readers of payment-rule arguments: a typed value (integer, date, real or
// parenthesised expression), an amount (a symbol variable or a typed value, a plain integer
// stored as an amount) and a schedule (a number or a quoted name). The run-time value of an
// argument is payment/rules/rule_arguments.h's.
#pragma once

#include "deal/items/rule_args.h"
#include "deal/record/deal.h"

// Reads the typed value at the cursor: an integer stays in pra_code; an expression (-9993) goes
// to pra_expr, folded unless the deal switches optimisation of rules off; a date (-9992) to
// pra_date; a real (-9991) to pra_amount. Other text raises "Expecting an integer, date, double,
// or expr". False when an error came back.
bool pra_read_typed(cmop deal, prap *pra);

// Reads an amount: a symbol variable (code 9700 + n), else a typed value in which a plain
// integer i becomes code -9991 with amount i. False when an error came back.
bool pra_read_amount(cmop deal, prap *pra);

// Reads a schedule: a quoted name (label "Schedule", pra_sched_named 1) or an integer (which
// may be a parenthesised expression evaluated at once) into pra_code.
void pra_read_schedule(cmop deal, prap *pra);

