// The support parts at the end of a CLASS record, in their fixed order: SUPPORT_CLASSES,
// SUPPORT_CREDITS, SUPPORT_BALANCE[_OVERRIDE], SUPER_SUPPORT_BALANCE, SUPPORT_BASIS and
// COMBINE_CLASSES. Each part first skips an optional "," and does nothing when its keyword does
// not follow, so a record carries any subset of them in this order.
#pragma once

#include "deal/record/deal.h"

// Message texts of the two list limits.
extern const char CMO_MSG_CLASS_TOO_MANY_CREDITS[]; // class, most entries
extern const char CMO_MSG_CLASS_TOO_MANY_COMBINED[]; // class, most entries

// COMBINE_CLASSES types by code (CMO_COMBINE_*); code 0 is the empty word (no type), so a
// match starts after it. NULL-terminated.
extern const char *const exchange_types[];

// SUPPORT_CLASSES = name name ...: the classes this class supports.
void pars_support_classes(cmop deal, classp c);
// SUPPORT_CREDITS = name name ...: the credit enhancements that support the class.
void pars_support_credits(cmop deal, classp c);
// SUPPORT_BALANCE[_OVERRIDE] = expression ORIG number (super 0), SUPER_SUPPORT_BALANCE =
// expression ORIG number (super 1).
void pars_support_balance(cmop deal, classp c, int super);
// SUPPORT_BASIS = GROUP group | expression ORIG number.
void pars_support_basis(cmop deal, classp c);
// COMBINE_CLASSES [type [MACR]] [BALANCE_RATIO number] = [pct] "name" ... [WRAPPED kind].
void pars_combine_classes(cmop deal, classp c);

// The six parts in their order.
void cm_pars_class_support_parts(cmop deal, classp c);
