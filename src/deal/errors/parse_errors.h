// The parse side of error reporting. When an error arises while a deal, update, index or script
// file is read, cm_errdie hands it to cm_pars_errdie, which records the deal's parse-error state
// (kind, the three message texts, the failing record), prints the parse report (a window of the
// record with a caret under the failing column and the valid choices) and jumps back to the entry
// point with the parse value 1. A child deal's parse error is copied into its parent with
// pass_pars_errdie.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// A C-heap copy of the text (released with orvexsys_errmsg_free); NULL for NULL; the shared
// out-of-memory text when the copy cannot be made. Never reports an error: it serves the error
// path itself.
char *try_cpymalloc(const char *text);

// The 1-based column of the parse cursor in the record buffer when both are set and the column
// lies in 1..CMO_RDREC_CHARS; else 0.
int32_t cm_get_pars_reccol(cmop deal);

// Records the deal's parse-error state (saved column, error kind, copies of the three texts and of
// the failing record) and, unless the current error record hides messages, prints the parse
// report to standard output. While a file is read it then closes the deal's input and waits for
// Return on standard input; end of input ends the wait, so a run without a terminal goes on.
// NULL texts and choices count as empty. Returns.
void pars_errdie_msg(cmop deal, const char *const *choices, const char *text1, const char *text2,
                     const char *text3);

// The parse-error exit. In a deal that is already parsed the three texts are raised as a run-time
// error ("Parsing error after deal has been parsed:"), with no error-message function asked.
// Otherwise: pars_errdie_msg, code -1 (a read failure) recorded as error kind 6, text 1 kept as
// the message, and a jump with the parse value 1 to the entry point in progress; without one the
// user error callback runs and the fatal stop follows. Never returns.
[[noreturn]] void cm_pars_errdie(cmop deal, int32_t code, const char *const *choices,
                                 const char *text1, const char *text2, const char *text3);

// Copies the child deal's parse-error state into the parent: line number, saved column, error
// kind, the three texts and the failing record (a NULL text of the child becomes ""), and the
// file name (an owned copy in the parent; without a file name in the child the parent's current
// and main file names are cleared). With `free_child` the child deal is then freed; with `raise`
// the parent's first text is raised as a parse error of the parent (jump value 1, or the user
// error callback and the fatal stop without an entry point in progress).
void pass_pars_errdie(cmop parent, cmop child, int free_child, int raise);
