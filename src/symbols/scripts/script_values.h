// Script values: the typed `cm_dataval` that script variables, arguments and results hold, and
// its conversions to and from the numbers of the expression language. Inside an expression a
// text travels as its string code; values that leave a script expression carry the codes of the
// deal's shared string table, values handed to an expression carry that expression's own codes.
#pragma once

#include <cstdint>

#include "api/ocmo_script.h"
#include "deal/record/deal.h"
#include "expr/parseval.h"

// The type names, position = code, NULL-terminated: "NONE", "ptr", "STRING", "INT", "DOUBLE",
// "pip".
extern const char *const cm_dataval_type_list[];
// The name of a type code, "????" for one outside the list.
const char *cm_dataval_type_name(int32_t type);

// 1 when the number lies in the range of string codes (and is not NaN).
bool cm_is_string_code(double x);

// Releases an owned text and clears the owned mark; the type stays.
void cm_clean_dataval(cmop deal, cm_dataval *value);
// Clears the target and copies the source into it, duplicating a text (then owned); a NULL
// source leaves the target a NONE value.
void cm_copy_dataval(cmop deal, cm_dataval *target, const cm_dataval *source);
// Stores x by the value's type: NONE nothing; STRING the text x encodes in the expression's string
// table (when given) or else the deal's shared table, the empty string when none (never owned);
// INT x truncated toward zero; DOUBLE x; any other type is fatal.
void cm_set_dataval(cmop deal, cm_dataval *value, exprp expr, double x);
// The value as a number: NONE 0, STRING the text's code in the expression's string table (added
// when new), INT and DOUBLE their number; any other type is fatal.
double cm_get_dataval(cmop deal, const cm_dataval *value, exprp expr);
