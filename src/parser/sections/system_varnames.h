// The system variables of the deal language: read-only "#" variables that describe the library,
// the deal, the file being parsed and the settings ("#_CMOVER_3.1d1", "#_MCDUAGG",
// "#_LATEST_CDU_DATE"). Deal and update files test them in IFDEF / IFNDEF and read them in
// formulas. A system variable has two properties, both decided from its name here: whether it
// is defined (exists, so that IFDEF is true) and its value (1.0 unless the variable says
// otherwise). The symbol-variable name reader asks this question for every name that is not a
// variable yet, and again at every reference for the variables whose value changes during the
// parse.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// The entries of the system-variable table, index = code, NULL-terminated (33 entries). The
// codes are also read by the parse set-up, which predefines some of them.
extern const char *const define_system_varnames_list[];
// The codes the parse set-up names.
enum : int32_t {
  CMO_SYSVAR_MAKECDU = 2,     // "#_MAKECDU"
  CMO_SYSVAR_MAKECDU_OLD = 3, // "#MAKECDU"
  CMO_SYSVAR_MCDUAGG = 4,     // "#_MCDUAGG"
  CMO_SYSVAR_CDI_UFCN = 5,    // "#_CDI_UFCN"
  CMO_SYSVAR_MKABS_NPREP = 9, // "#_MKABS_NPREP"
};
// The language features the library has, index = code, NULL-terminated; a deal file tests one
// with "#_FEATURE_" and the feature's name in double quotes.
extern const char *const define_systemvar_features_list[];

// The code of the system variable the name belongs to, or -1. A name belongs to the first entry
// (in table order) that is a prefix of it, when it begins with "#" and "_", "C" or "M"; the text
// after the entry is its suffix ("#_CMOVER_" takes a version, "#_FEATURE_" a quoted feature
// name). Table order decides between entries that share a start: "#CMOVER_3.2" is a version
// test (code 1), only other names beginning "#CMOVER" reach code 24.
int32_t cm_system_varname_code(const char *name);

// Decides whether the name (NUL-terminated, `name_end` its end) is a system variable, whether
// it is defined and its value. On entry *define tells whether the caller is about to create or
// store into the variable (non-zero) or only refers to it (0); it comes back 1 when the system
// variable is defined and keeps its entry value otherwise. *value is 0.0 unless the name is
// recognised, then 1.0 or the variable's own value. Returns 0 for no system variable (or when a
// report was passed over), 1 for a static one (fixed for the parse), 2 for a dynamic one (to be
// asked again at every reference). Reports, as SERIOUS checks unless said otherwise: a reference
// in a deal file to a "#_" name of no entry, any definition of a system variable's name, a
// suffix where the entry takes none, the misspelt "#CMOVER" (MODERATE; never defined), an
// update-file date read before it is known.
int32_t cm_handle_possible_system_varname(cmop deal, const char *name, const char *name_end,
                                          int32_t *define, double *value);
