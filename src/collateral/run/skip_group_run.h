// Pools of skipped groups: a group whose cash flows are skipped (it is not associated with the
// tranche being run) still runs its pools when no other part of the deal needs their child
// deal, at a single monthly mortality of 100 %, so that they pay off at once.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct pool;

// The group skip state of a group skipped because it is not associated with the tranche run.
constexpr int8_t CMO_GROUP_SKIPPED = 2;

// 1 when the pool must be run although its group's cash flows are skipped (at 100 % SMM), else
// 0; sets *pure_io to 1 when it answers 1 for a pure interest-only group. An unknown group
// number of a deal with skipped groups is the group error.
int32_t cm_need_run_100smm_for_skip_group(cmop deal, pool *pip, int32_t *pure_io);
