// References to the deal's schedules (DEFINE SCHEDULE) in deal text: a schedule number, or a
// schedule name in double quotes, optionally after SCH.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Message text: "Referenced schedule \"%s\" is not declared yet " (the name or number as written).
extern const char CMO_MSG_SCHEDULE_NOT_DECLARED[];

// Reads the schedule reference at the cursor and returns the schedule's number; a number outside
// 1 to the deal's schedule count, or a name no schedule has, is fatal (0 when the error routine
// comes back). The schedule vector is rebuilt and the schedule marked as referenced.
int32_t pars_schedno(cmop deal);

// Message text: "Schedule # %s used in different rule contexts." (the printed reference).
extern const char CMO_MSG_SCHEDULE_CONTEXTS[];

// Records the rule context (9150 balances, 9151 balances as factors, 9152 principal amounts) a
// schedule is used in: a schedule used in none takes it; one used in another is fatal.
void valid_schedtype(cmop deal, cmo_sched *sched, int32_t kind);
