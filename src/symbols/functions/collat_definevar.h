// The value of a COLLAT define-variable: the collateral accumulation of a period (sum, weighted
// or plain average, minimum, maximum) read back from the variable's per-period vectors, for the
// current collateral period or a number of periods back (LAGVAR).
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct definevar;

// The messages of the read (formats).
extern const char CMO_MSG_COLLAT_NEGATIVE_LAG[];   // "Lag value must be >= 0"
extern const char CMO_MSG_COLLAT_NESTED[];         // "COLLAT SUM/WT_BY/AVG variable %s is used ..."
extern const char CMO_MSG_LAGVAR_OUTSIDE[];        // "LAGVAR(%s,%d) can be used only in ..."

// The value of COLLAT variable `dv` `lag` collateral periods before the current one (0: the
// current period). A weighted or averaged kind divides its numerator by its weight total when
// that is at least 0.0005, and otherwise returns the numerator. A variable accumulated at parse
// time only ("AT_PARSE_ONLY") reads period 0 whatever the lag.
double cm_eval_collat_definevar(cmop deal, definevar *dv, int32_t lag);
