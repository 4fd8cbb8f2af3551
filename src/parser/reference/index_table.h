// The index table INDEXES.IDL: the interest-rate indexes the engine knows beyond its 26 built-in
// ones, one row each (name, full name, type, currency, since when the history is known, which
// index estimates it, its spread, floor and variant). The table is loaded once per environment,
// on the first look-up; its rows become extended index numbers as deals refer to them.
#pragma once

#include <cstdint>

#include "deal/items/index_table.h"
#include "deal/record/deal.h"

// Message texts.
extern const char CMO_MSG_INDEXES_MANDATORY[];   // "Unable to find one of the mandatory ..."
extern const char CMO_MSG_INDEXES_HISTORY_DATE[]; // "Incorrect Known History Since date %ld ..."
extern const char CMO_MSG_INDEXES_ESTIMATE[];    // "Incorrect ESTIMATE reference %s for ..."
extern const char CMO_MSG_INDEXES_HISTORY_AND_ESTIMATE[]; // "Index %s could not have both ..."

// The history date of a HISTORY of "YES" (any case).
constexpr int32_t CMO_INDEXES_HISTORY_YES_DATE = 19800101;

// Loads INDEXES.IDL of the deal's reference-table directory into the shared environment (the
// environment argument, or NULL for the calling thread's, names whose) unless it is loaded. A
// missing file is reported at EXTENDED and leaves no table, so the next look-up tries again;
// so does a missing NAME, FULLNAME or HISTORY column, which is fatal. A bad HISTORY date, an
// ESTIMATE naming neither a row nor a standard built-in index, and a row with both a history
// date and an ESTIMATE are reported at EXTENDED; the rows stay loaded.
void cm_pars_indexes_idl_file_TS(cmoenv *env, cmop deal);

// The loaded table, or NULL when none is loaded.
const cmo_indexes_idl *cm_indexes_idl_table(cmop deal);

// The row of the name (exact match with the upper-case names), or -1; the table is loaded first
// when it is not.
int32_t cm_index_from_indexes_idl_file(cmop deal, const char *name);

// Registers row `row` as an index number (its name, full name and a copy of its description)
// and marks the row in use; returns the number the deal must use (cm_add_new_extended_index).
int32_t cm_register_indexes_idl_row(cmop deal, int32_t row);

// Registers the table's rows as index numbers in file order; with `skip_known` a row whose name
// the environment's index list already holds is passed over. Nothing without a loaded table.
void cm_add_indexes_idl_to_index_name_list(cmop deal, int skip_known);
