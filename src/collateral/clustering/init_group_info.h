// The run-start pool and group information: before the collateral of a deal is run every group
// holds its period-0 values (the balances and interest-only notionals of the pools that feed
// it), the indexes its ARM pools depend on, and its pure interest-only mark: 0 not pure
// interest-only, 1 pure interest-only (derived here), 2 declared so by the deal file (never
// changed here but by the reset of parent groups). Parent groups take their marks from their
// subgroups; the deal keeps group 0's.
//
// Warnings (grade 1) made while pools are posted: an interest-only group with a pool that is not
// interest-only; in a deal with a pass-through tranche an ARM pool; in a deal with a pass-through
// tranche or a mega-pool deal, fixed-rate pools whose coupons differ.
//
// The posting of a pool into its group and the clearing of a group's period-0 values belong to
// the group aggregation (collateral/groups/pool_posting.h, collateral/groups/period_cleanup.h).
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct mb;
struct group;

extern const char CM_MSG_IO_GROUP_LOAN[];      // " %s is INTEREST_ONLY, but loan %s is not"
extern const char CM_MSG_ARM_PASS_THRU[];      // "For deal %.200s collateral has ARM pool - ..."
extern const char CM_MSG_NOT_HOMOGENEOUS_FIX[]; // "For deal %.200s collateral coupon is not ..."

void cm_set_init_group_info(cmop deal);
// One pool's period-0 values into the memory block (element 0 of its vectors).
void cm_set_init_pool_info(cmop deal, pool *pip, mb *block);
// The reset and collect of the parent groups' interest-only marks in the group-tree refresh.
void pureio_group_reset_fcn(cmop deal, group *g);
void pureio_group_collect_fcn(cmop deal, group *parent, group *child);
