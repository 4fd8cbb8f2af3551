// The schedule clauses of a rule's SUBJECT part (AMORT_SCHED, BALANCE_SCHED, FACTOR_SCHED): each
// section names a schedule and the blocks it governs, optionally THEN further schedules that
// share the section's money in turn, or the dummy schedule 0 that takes the section's
// PROPORTION share. A schedule gives its blocks what it needs of what is available and carries
// a shortfall; during an effective-collar search the watched schedules report a miss.
#pragma once

#include <cstdint>

#include "deal/items/payrules.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_SCHED_PROPORTIONS[];   // "xxx_SCHED: # of proportions conflict"
extern const char CMO_MSG_SCHED0_PREREQ[];       // "SUBJTO SCHED 0 prerequisite=    subject to: PROPORTION"
extern const char CMO_MSG_SCHED0_CONCURRENT[];   // "SUBJTO SCHED 0 not allowed in a sect of concurrent"
extern const char CMO_MSG_SCHED0_FIRST[];        // "SCHED( x ; 0 )  1st proportion is 0%"
extern const char CMO_MSG_SCHED_RULE_TYPE[];     // "Bad SUBJECT TO: SCHEDULE rule type"

// Applies a schedule clause (type 0, 1 or 2) of the running rule: the rule's total becomes what
// the schedules give, per section in the rule state's section amounts. Returns 0.
int32_t subjto_sched(cmop deal, const payrule *rule, const prp *clause);
