// The DEALSTATS record: named statistics of the deal or of one of its groups.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

extern const char CMO_MSG_ADVANCED_RANGE[]; // "ADVANCED # must be between 1 and %d"

// "DEALSTATS [GROUP g] [ADVANCED n] "name" value | "name" NR ...": the statistics of group g
// (0, the whole deal, without GROUP). The deal file's records fill the group's deal-file list,
// the latest update file's its latest list and the base update file's its base list; records of
// other update files are passed over. ADVANCED n (1 to 12, else the fatal "ADVANCED # must be
// between 1 and %d") fills advanced list n, from the latest update file only. NR gives a
// statistic that is not reported (999999.0). Each name is checked against the STATS_NAME column
// of the reference table DEALSTAT (a graded check). Returns 0.
int cm_pars_dealstats(cmop deal, int32_t rectype);
