// The argument-count check of the deal functions: a call with fewer or more arguments than the
// function takes is a fatal error naming the function.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

extern const char CMO_MSG_TOO_FEW_ARGS[];  // "%s() expects at least %d args, but only %d passed"
extern const char CMO_MSG_TOO_MANY_ARGS[]; // "%s() expects at most %d args, but %d passed"

// Raises the fatal count error when `count` lies outside minimum .. maximum (a negative bound is
// no bound), naming function `fcnno` from the deal's function-name list. Returns 1 when the count
// is in range, 0 when the error was raised and came back.
int cmsym_args_chk(cmop deal, int32_t count, int32_t minimum, int32_t maximum, int32_t fcnno);
