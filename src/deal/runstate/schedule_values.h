// The value of a deal schedule (DEFINE SCHEDULE) at a date, as payment rules, SUBJECT
// schedules, JUMP tests and the schedule-met test read it.
#pragma once

#include <cstdint>

#include "deal/items/deal_items.h"
#include "deal/record/deal.h"

// The value a schedule gives before its first row when it serves a JUMP test (contexts 9100 to
// 9103): no value yet.
constexpr double CMO_SCHEDULE_NO_VALUE = 9999999.0;

// "Schedule \"%s\" value used before defined" (fatal).
extern const char CMO_MSG_SCHEDULE_UNDEFINED[];

// The schedule's value at `date`. A row's value holds for the dates after the previous row's
// date up to and including its own; after the last row the value is 0. Before the first row: a
// JUMP schedule (s_kind 9100..9103) gives 9999999.0, an AMORT_SCHED (9152) 0, every other the
// first row's value. A schedule without rows gives 0, after the fatal
// "Schedule \"%s\" value used before defined" when `must_exist` is nonzero. The search starts
// from the row where the previous look-up ended (s_lookup) and leaves the cursor at the row it
// reached, so increasing dates cost one step each.
double cm_schedule_val(cmop deal, schedp sched, int32_t date, int32_t must_exist);
