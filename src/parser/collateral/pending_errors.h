// Collateral errors that a deal collecting its errors keeps instead of raising: the run-time
// collateral purchase and the structuring call want the first message of a faulty line and the
// parse to go on, everyone else wants the error raised.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Reports the formatted message at `grade` (0 fatal, else a graded check that is made only when
// the deal's level reaches it). A deal that collects its errors keeps the message as its pending
// message when none is pending yet, and nothing is raised. Returns what the raise returned, or 0.
__attribute__((format(printf, 3, 4))) int cm_collat_error_or_pending(cmop deal, int32_t grade,
                                                                     const char *fmt, ...);
