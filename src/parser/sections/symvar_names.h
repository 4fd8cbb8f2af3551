// Reading a symbol-variable name at the parse cursor and turning it into the variable's slot in
// the deal's symbol-variable table: the name syntax, the look-up, creation when a definition
// names a new variable (or a reference names a defined system variable), the optional [index]
// of an array variable, and the guard against storing into a variable whose DEFINE kind forbids
// it; also the IFDEF question of whether a name is defined.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"
#include "expr/parseval.h"

struct symvar;

// How cm_pars_varname2 treats a name that is not in the table.
enum : int32_t {
  CMO_VARNAME_REFERENCE = 0,     // a reference: not created
  CMO_VARNAME_DEFINE = 1,        // a definition: created
  CMO_VARNAME_DEFINE_PLAIN = 2,  // a definition that asks no system-variable question
  CMO_VARNAME_DEFINE_RECORD = 3, // a definition that records its origin (1) in the variable
};

// The DEFINE variable kinds, index = kind (deal/items/definevar.h), NULL-terminated.
extern const char *const cmo_definevar_list[];

// The length of the name at the text: the longest run of letters, digits, '"' and the
// characters # $ % & . @ _ ~ (0 for a NULL text or when the first character is none of them).
int32_t cm_varname_len(cmop deal, const char *text);

// Reads the name at the cursor (after blanks) and returns its slot. "V" and one digit is that
// built-in variable; any other name is looked up, and created in the definition modes. With
// `index_ok` a "[n]" after a found variable selects element n (0 to its array length). On success
// the cursor stands after the name (and index); an unknown name is the fatal "Not a known symbol
// var name. Expecting V0..V9 or declared var." with `must` set, else -1 with the cursor left at
// the name. In a definition mode a variable of slot 10 or above whose DEFINE kind is not STATIC,
// STANDARDSTATIC or EXPORT is the fatal "Attempt to store into a #var that is already DEFINE %s
// %s". The last two integers are not used.
//
// A name that is no variable yet goes to the system-variable question first (not in mode 2): a
// defined system variable is then created, also by a reference, and one whose value changes
// during the parse is asked again at every reference.
int32_t cm_pars_varname2(cmop deal, int must, int32_t mode, int index_ok, int32_t unused1,
                         int32_t unused2);

// Reads a name as a definition that must name a variable (cm_pars_varname2 with the error flag,
// mode 1, no index) into *slot, then an optional "[" formula "]" into *index (NULL without
// brackets; the caller owns the formula). A bracket after a variable that is no array is the
// fatal "\"%s\" is not defined as an array".
void cm_pars_varname_with_array_index(cmop deal, int32_t *slot, exprp *index);

// The IFDEF / IFNDEF question: 1 when the name is a live symbol variable, a macro or a defined
// system variable, else 0. A deal file's reference to a "#_" name of no system variable is
// reported (SERIOUS), as in formulas.
int cm_symvar_is_defined(cmop deal, const char *name);
