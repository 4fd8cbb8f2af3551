// The names of the deal language's system variables: read-only "#" variables that describe the
// library, the deal, the file being parsed and the settings ("#_CMOVER_3.1d1", "#_MCDUAGG",
// "#_LATEST_CDU_DATE"). Deal and update files test them in IFDEF / IFNDEF and read them in
// formulas. Their values, and whether each is defined, are not built yet: a name of the table is
// refused with "System variable <name> is not supported yet" rather than answered as an
// ordinary, undefined symbol variable.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// The entries of the system-variable table, index = code, NULL-terminated (33 entries).
extern const char *const define_system_varnames_list[];

// The code of the system variable the name belongs to, or -1. A name belongs to the first entry
// (in table order) that is a prefix of it; the text after the entry is its suffix ("#_CMOVER_"
// takes a version, "#_FEATURE_" a quoted feature name). Table order decides between entries
// that share a start: "#CMOVER_3.2" is a version test (code 1), only other names beginning
// "#CMOVER" reach code 24.
int32_t cm_system_varname_code(const char *name);

// When the name is a system variable, raises the fatal "System variable <name> is not supported
// yet" and returns 1 (should the error come back); else returns 0.
int cm_refuse_system_varname(cmop deal, const char *name);
