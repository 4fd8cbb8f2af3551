// The schedules of a deal described through the INSTRUCT schedule callback, one schedule
// section of the deal language per call, in place of the body's placeholder schedule.
#pragma once

#include <string>

#include "api/ocmo_instruct.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_INSTRUCT_SCHED_EMPTY[]; // "Parsing record in memory. INSTRUCT schedule need at least one element for schedule. %s"

// Appends the text of one schedule with at least one element to out.
void cm_write_1sched(const INSTRUCT_SCHED_INFO &sched, std::string &out);

// Writes the next schedule of the callback's chain as the whole merge text and returns 0; 1
// when none is left (the chain is then released). The first call asks the callback.
int cm_wrmem_one_schedule(cmop deal, std::string &merge);
