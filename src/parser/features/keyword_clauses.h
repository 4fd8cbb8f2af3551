// The parenthesised keyword clauses of a collateral line (STUDENT_LOAN, REVERSE_MORTGAGE):
// "(" then keywords of a list, each with its values, until ")".
#pragma once

#include <cstdint>
#include <functional>

#include "deal/record/deal.h"

// Reads the clause at the cursor, handing each keyword's code (its position in the
// NULL-terminated list, matched as a whole word) to `on_keyword`, which reads its values. False
// when the clause broke off: no "(", no ")" before the end of the record, or a word not in the
// list (each error raised first).
bool cm_pars_keyword_clause(cmop deal, const char *const *keywords,
                            const std::function<void(int32_t)> &on_keyword);
