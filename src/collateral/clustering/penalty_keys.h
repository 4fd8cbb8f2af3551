// The prepayment-penalty summary that the cluster keys compare: the penalty types of a loan's
// schedule from a start period on.
#pragma once

#include <cstdint>

#include "deal/items/pools.h"
#include "deal/record/deal.h"

// Bits added to the OR of the types.
constexpr int32_t CM_YM_NO_END = 0x200; // the penalty has no end period (no free tail)
constexpr int32_t CM_YM_MIXED = 0x400;  // the types change before the last period

// The OR of the restriction types of periods s to ym_n (the first period's type alone for a
// one-period schedule, 0 from a start beyond the schedule), with CM_YM_MIXED when a later period
// other than the last brings a new non-zero type, and CM_YM_NO_END without a free tail. 0 for a
// record without periods.
int32_t ym_vecttype(const ymp *ym, int32_t s);

struct cluster_strid;

// True for the penalty types a schedule of one plain type summarises to: a percentage, a
// percentage of the original balance, or yield maintenance.
bool cm_ym_plain_type(int32_t t);

extern const char CM_MSG_CLUSTER_LARGE_VECTID[]; // "Internal error: unexpectedly large vectid ..."

// The cluster key of the pool's penalty schedule (0 without one), with the numbering of the key.
// Without penalty detail (cluster_prepaypenalty 0) a schedule that has run out by the pool's age
// gives 0, the schedule is read from the pool's age on, and a plain percentage or yield
// maintenance gives its type alone; otherwise the key is the id of the schedule's restriction
// types (with the percentages under detail) from that start, the end period, and, for a
// schedule that is still running, the pool's age.
int32_t ym_clusterid(cmop deal, cluster_strid &table, const pool *pip);
