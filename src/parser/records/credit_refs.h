// Credit-enhancement references of deal text: a number, or the name of a declared credit
// enhancement.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

extern const char CMO_MSG_CREDIT_NOT_DECLARED[]; // "Credit enhancement: %s not yet declared"

// The credit enhancement's number (1-based): a number as written, or by name the declared
// enhancement's internal number + 1. A name no enhancement bears is fatal; -1 when an error trap
// takes that.
int32_t cm_pars_creditno(cmop deal);
