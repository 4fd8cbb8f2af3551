// The parse side of error reporting: the parse-error exit that cm_errdie hands file-parsing errors
// to, and the two small helpers the error information needs (the reader's column, a C-heap copy
// that never raises).
#pragma once

#include <cstdint>

#include "deal/deal.h"

// A C-heap copy of the text (the caller frees it with free()); NULL for NULL; the shared
// out-of-memory text when the copy cannot be made. Never reports an error: it serves the error
// path itself.
char *try_cpymalloc(const char *text);

// The 1-based column of the parse cursor in the record buffer when both are set and the column
// lies in 1..CMO_RDREC_CHARS; else 0.
int32_t cm_get_pars_reccol(cmop deal);

// The parse-error exit: records the deal's parse-error state (saved column, error kind, the three
// texts), keeps text 1 as the message, and jumps to the entry point in progress with the parse
// value 1; without one it calls the user error callback and makes the fatal stop. Code -1 (a read
// failure) is recorded as error kind 6. Never returns.
[[noreturn]] void cm_pars_errdie(cmop deal, int32_t code, const char *const *choices,
                                 const char *text1, const char *text2, const char *text3);
