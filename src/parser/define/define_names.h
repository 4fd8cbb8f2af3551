// Small readers the DEFINE kinds share: an item name at the cursor as its full text, the class
// such a name gives, a double-quoted text, a formula in the normal mode of DEFINE records, and
// the graded report made only where the deal checks its level.
#pragma once

#include <string>

#include "deal/errors/graded_errors.h"
#include "deal/record/deal.h"

// The item name at the cursor (blanks skipped; the full name of a long one).
std::string cm_pars_define_item_name(cmop deal);
// The class named at the cursor, its name written to `name`; NULL when there is none.
classp cm_pars_define_class(cmop deal, std::string &name);
// The formula at the cursor, prepared and folded unless the deal suppresses folding; the
// terminator is the caller's.
exprp cm_pars_define_formula(cmop deal);
// The double-quoted text at the cursor (blanks skipped), as the record holds it.
std::string cm_pars_define_quoted(cmop deal);
// Raises the report at its level when the deal checks that level; nothing otherwise.
template <typename... Args>
void cm_define_report(cmop deal, int32_t level, const char *fmt, Args... args) {
  if (cm_errchk_applies(deal, level)) cm_graded_errdief(deal, level, fmt, args...);
}
