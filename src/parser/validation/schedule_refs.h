// References to the deal's schedules (DEFINE SCHEDULE) in deal text: a schedule number, or a
// schedule name in double quotes, optionally after SCH.
#pragma once

#include <cstdint>
#include <string>

#include "deal/record/deal.h"

// Message text: "Referenced schedule \"%s\" is not declared yet " (the name or number as written).
extern const char CMO_MSG_SCHEDULE_NOT_DECLARED[];

// Reads the schedule reference at the cursor and returns the schedule's number; a number outside
// 1 to the deal's schedule count, or a name no schedule has, is fatal (0 when the error routine
// comes back). The schedule vector is rebuilt and the schedule marked as referenced.
int32_t pars_schedno(cmop deal);

// The schedule reference as messages print it: SCH"name" for a named schedule, else its number.
std::string cm_sprintf_sched_name(const cmo_sched *sched);

// Message text: "AMORT schedule sum mismatch. %s Sched sum ($%.2f) doesn't equal %s ($%.2f)
// (diff=$%.2f)" (the reference, the sum, the label, the balance, the difference).
extern const char CMO_MSG_AMORT_SCHED_SUM[];

// Checks that the values of schedule `number` add up to `expected` within 1.001 (bounds
// included) when `check` is set; the fatal error names the schedule and `label` (what the balance
// is). A bad number is the schedule-number error.
void validate_amort_schedule(cmop deal, int32_t number, const char *label, double expected,
                             int check);

// Message text: "Schedule # %s used in different rule contexts." (the printed reference).
extern const char CMO_MSG_SCHEDULE_CONTEXTS[];

// Records the rule context (9150 balances, 9151 balances as factors, 9152 principal amounts) a
// schedule is used in: a schedule used in none takes it; one used in another is fatal.
void valid_schedtype(cmop deal, cmo_sched *sched, int32_t kind);
