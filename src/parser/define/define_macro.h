// DEFINE MACRO: a text macro that later records use by its name in braces,
//   DEFINE MACRO [kind [options]] [REDEFINE | UNDEF] [{]#NAME[}] [[n]] = body
// kind NORMAL (the default), BLOCK (the body is the brace-delimited block of records that
// follows), FORMULA (the body is a constant formula, evaluated once: FORMULA SLIPPERY makes a
// DYNAMIC macro, evaluated at each use), INPUT (FULLNAME "..." and DESCRIPTION "..." may follow)
// or DYNAMIC; n is the number of arguments. UNDEF empties the macro's name, so that its record
// serves the next new macro; REDEFINE replaces a macro without the "already declared" report.
#pragma once

#include "deal/record/deal.h"

// Message texts.
extern const char CMO_MSG_MACRO_NAME_HASH[];     // "MACRO name must start with #"
extern const char CMO_MSG_MACRO_NAME_DIGIT[];    // "MACRO name may not start with a numeric char"
extern const char CMO_MSG_MACRO_BLOCK_AFTER_EQ[]; // "BLOCK macro definition: unexpected info after ="

// The DEFINE kind (cursor after MACRO).
void cm_pars_define_macro(cmop deal);
