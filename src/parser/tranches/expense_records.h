// EXPENSE and EXPENSES records, and the look-up of an expense by name that every reference to an
// expense goes through.
//
// A deal file declares an expense with the named EXPENSE record ("EXPENSE "name" keywords ...
// = formula"), or with one of the two older EXPENSES forms: one that names an optional group and
// a formula, and a very old one whose five numbers stand on the records that follow it. In an
// update file both record words give balances and dates of expenses the deal file declared.
#pragma once

#include <cstdint>

#include "deal/items/expenses.h"
#include "deal/record/deal.h"

// Message texts.
extern const char CMO_MSG_EXP_NAME_EXPECTED[];     // "expense name expected"
extern const char CMO_MSG_EXP_FORMULA_TWICE[];     // name
extern const char CMO_MSG_EXP_BAD_TRANCHE[];       // tranche name
extern const char CMO_MSG_EXP_TEXT_AFTER[];        // name
extern const char CMO_MSG_EXP_RATE_TWICE[];        // name
extern const char CMO_MSG_EXP_DUP_FULL_NAME[];     // full name, other expense, this expense
extern const char CMO_MSG_EXP_NO_FORMULA[];        // name
extern const char CMO_MSG_EXP_NO_REF_TRANCHE[];
extern const char CMO_MSG_EXP_NONAME_GROUP[];      // group
extern const char CMO_MSG_EXP_VERY_OLD_FREQ[];
extern const char CMO_MSG_EXP_NONAME_DEAL[];
extern const char CMO_MSG_EXP_NOT_IN_CDU[];        // keyword

// The expense of that name: a name of up to 20 characters is compared with the short name
// fields, a longer one with the full names. When none matches: NULL when `create` is 0; else a
// new expense with the name, appended and numbered after the last one, and cmo_max_expno raised
// to its number. *created (when given) is 1 when the expense was made here, else 0.
expp cm_name_expp(cmop deal, const char *name, int create, int *created);

// The rest of a MISCVAL clause: an optional FULLNAME "text" (replacing an earlier one), then the
// value's formula, which replaces an earlier one, and the end of the formula. Returns 1 when a
// formula terminator followed, else 0.
int cm_pars_expense_miscval(cmop deal, expp expense, cmo_exp_miscval *value);

// Parses one expense record whose record word has been read: `old_syntax` 1 for EXPENSES, 0
// for EXPENSE; `update_mode` 1 for a record that does not come from the deal file. Returns the
// expense, or NULL when an update record names an expense the deal does not have, or the very
// old form makes none. While the record is read, index references without a sub-name take the
// sub-name "IAC"; the deal's sub-name is as before on every way out.
expp cm_pars_expense(cmop deal, int32_t old_syntax, int32_t update_mode);

// The dispatcher's handler of EXPENSES and EXPENSE records; returns 0 (the record is done).
int cm_pars_expense_record(cmop deal, int32_t rectype);
