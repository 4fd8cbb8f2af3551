// Raising the deal's errors with formatted texts, and the graded checks: a check of grade g is
// made only when the calling thread's error-check level is at least g, and its error is raised
// with g as the code while the error record's nesting count is raised by one and the
// environment's error-in-progress flag is set; both are put back afterwards, also when the error
// jumps out.
//
// Texts taken from deal files are only ever arguments of these formats, never formats; the
// formatted text is cut to the message buffer.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// 1 when a check of this grade is made for the deal.
bool cm_errchk_applies(cmop deal, int32_t grade);

// Formats into the calling thread's message buffer and raises it through cm_errdie with `code`;
// returns what cm_errdie returns (only for skipped, trapped or declined errors).
__attribute__((format(printf, 3, 4))) int cm_errdief(cmop deal, int32_t code, const char *fmt,
                                                     ...);

// The graded check: when it applies, formats and raises in the nested manner with the grade as
// code; else does nothing. Returns 0 when nothing was raised or the error was skipped.
__attribute__((format(printf, 3, 4))) int cm_graded_errdief(cmop deal, int32_t grade,
                                                            const char *fmt, ...);
