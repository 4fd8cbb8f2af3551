// Small readers the DEFINE kinds share: an item name at the cursor as its full text, the class
// such a name gives, and a formula in the normal mode of DEFINE records.
#pragma once

#include <string>

#include "deal/record/deal.h"

// The item name at the cursor (blanks skipped; the full name of a long one).
std::string cm_pars_define_item_name(cmop deal);
// The class named at the cursor, its name written to `name`; NULL when there is none.
classp cm_pars_define_class(cmop deal, std::string &name);
// The formula at the cursor, prepared and folded unless the deal suppresses folding; the
// terminator is the caller's.
exprp cm_pars_define_formula(cmop deal);
