// The three list readers of a DEFINE of a symbol variable: the expected values and the value
// ranges of a standardized variable (from the record, or from the texts of the STANDVAR.IDL
// reference table, which use the same syntax) and the expression vector of a COLLAT STSUM
// variable.
//
//   expected values:  "label" = number [; "label" = number ...]
//   range entry:      ["description"] {HARD|SOFT} {MIN|MAX} number [RANGE <entry> ...]
//   expression list:  [ e1; e2; ... ]
#pragma once

#include <cstdint>

#include "deal/items/stdvar_lists.h"
#include "deal/record/deal.h"
#include "expr/parseval.h"

extern const char CMO_MSG_RANGE_ENFORCEMENT[]; // "Must specify a valid range enforcement ..."
extern const char CMO_MSG_RANGE_TYPE[];        // "Unknown range type {MIN|MAX} - ..."
extern const char CMO_MSG_RANGE_UNKNOWN[];     // "Unknown error while parsing RANGE ..."
extern const char CMO_MSG_RANGE_ONE_HARD_MIN[];
extern const char CMO_MSG_RANGE_ONE_HARD_MAX[];
extern const char CMO_MSG_RANGE_GREATER[];     // "%s value (%f) cannot be greater than ..."
extern const char CMO_MSG_RANGE_LESS[];        // "%s value (%f) cannot be less than ..."
extern const char CMO_MSG_RANGE_DUPLICATE[];   // "Duplicate %s value (%f)"

// Reads one expected-values list from the cursor, or from `text` when given (then the file
// name of messages is "STANDVAR.IDL"; cursor and file name are put back on every way out), and
// stores it in *out. The caller owns the list, also the part built before an error.
void cm_pars_expvals_list(cmop deal, const char *text, cmo_stdvar_expval **out);

// Reads one range entry, and every further one that RANGE introduces, into the sorted list
// *list. Text mode as above; there a leading RANGE is skipped. A refused entry is freed; what
// the list held before stays the caller's.
void cm_pars_range_list(cmop deal, const char *text, cmo_stdvar_range **list);

// Reads "[" and expressions each ended by ";" up to "]", appending them to *vector (*count
// entries); the vector grows to 2 * capacity + 4 when full (its capacity is taken as the count
// on entry). The caller owns the vector and its expressions.
void cm_pars_expr_vector(cmop deal, int32_t *count, exprp **vector);
