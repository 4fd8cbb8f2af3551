// The check that an AMORT schedule (DEFINE SCHEDULE) adds up to the balance it amortises.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

extern const char CMO_MSG_AMORT_SCHED_SUM[]; // "AMORT schedule sum mismatch. " ...

// The schedule of that number (a bad number: "Bad schedule # %d."); with `check` set, its values
// must sum to `expected` within 1.001, bounds included, else fatal "AMORT schedule sum
// mismatch. <reference> Sched sum ($s) doesn't equal <label> ($e)  (diff=$d)".
void validate_amort_schedule(cmop deal, int32_t schedno, const char *label, double expected,
                             int check);
