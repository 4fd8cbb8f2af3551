// Which collateral groups a run computes. In a single-tranche run of a deal with INDEPENDENT
// groups, a group independent of every group of the tranche is skipped; a parent group with a
// skipped subgroup is partly skipped. Each group's CURBAL_PCT divisor follows: its original
// balance, 0 for a pure IO group, for a parent group the sum of its computed subgroups'.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// States of gp_skip_calc_cfs.
enum : int8_t {
  CMO_GP_SKIP_UNDECIDED = 0,
  CMO_GP_SKIP_CALCULATE = 1,
  CMO_GP_SKIP_SKIPPED = 2,
  CMO_GP_SKIP_PARTLY = 3,
};

// Decides every group's state. With `force` (or a deal without INDEPENDENT groups, or one that
// keeps them all) every group is calculated.
void cm_set_group_skip_calc_cfs(cmop deal, int32_t force);

// Decides one group, its subgroups first; a group already decided is left alone.
void cm_set_one_group_skip_calc_cfs(cmop deal, group *g);
