// The fatal stop of the process: the last way out when an error has no entry point to return to.
#pragma once

#include <atomic>

#include "util/alloc.h"

// The process-wide fatal error function (message, 0), called by the fatal stop before it prints
// and exits. Set through ocmo_set_global_errfcn; atomic, since the caller may set it while
// another thread's fatal stop reads it.
extern std::atomic<orvexsys_plain_errfcn> gDeadErrdieFcn;

// Calls gDeadErrdieFcn(message, 0) when set; if that returns, prints
// "\n\nOCMO subroutines quitting due to: %s\n" to standard output and ends the process with
// status 1.
[[noreturn]] void cm_dead_errdie(const char *message);

// The fatal stop for code that has no deal.
[[noreturn]] void errdie(const char *message);
