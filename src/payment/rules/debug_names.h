// The names that traces and messages give to blocks, IRR blocks, schedules and values, and the
// text of a rule clause as it was written (the WHEN, FROM, SUBJECT and PAY lines of the rule
// trace).
#pragma once

#include <string>

#include "deal/items/payrules.h"
#include "deal/record/deal.h"
#include "expr/parseval.h"

// A block's name as dbgname_from_blockno gives it; an IRR's own block (number 0) by the IRR's
// name.
std::string dbgname_from_blkp(cmop deal, const block *b);
// SCH and the schedule's name in double quotes, or "Sched# n" for a schedule without a name; a
// number that names no schedule goes to the schedule error reporter ("" when it returns).
std::string dbgname_from_schedno(cmop deal, int32_t number);
// A value as the string it encodes in the expression language (through the expression when one
// is given), else formatted with `format` ("%f" when NULL).
std::string dbgname_from_exprval(cmop deal, exprp expr, double value, const char *format);

// One clause line: the head with its label (and the clause's line under the debugger's
// line-number option), the CLASS and LOSS modifiers, the pay-what of a PAY clause, the rule
// keyword, the clause keyword from `names` and its argument sections; "" for a PAY xDRF_ADDLX
// clause, which is not shown.
std::string cm_payrule_text(cmop deal, const prp *clause, const char *const *names,
                            const char *label);
