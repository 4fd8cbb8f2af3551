// The group-tree refresh's default reset and collect: a parent group is reset for the periods
// of the walk, then each subgroup's amounts are added into it, converted at the period's
// exchange rate when the two groups carry different currency records (the FULL form) and
// unchanged when they carry the same one (the FAST form).
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct group;

// The default reset of the walk: cm_reset_group with the walk's `all` and period.
void cm_resetg_default(cmop deal, group *g, int32_t all, int32_t period);
// The default collect: the subgroup with its balances.
void cm_collect_from_subgroup(cmop deal, group *parent, group *sub, int32_t all, int32_t period);
// FAST when parent and subgroup carry the same currency record, else FULL. With `all` the
// periods 0 .. min(period, max + 1), or 0 .. the subgroup's last cash-flow period when it has
// one; without it the single period (none outside 0 .. max + 1, only the totals).
void cm_collect_from_subgroup_option(cmop deal, group *parent, group *sub, int32_t all,
                                     int32_t period, int32_t balances);
void cm_collect_from_subgroup_FULL(cmop deal, group *parent, group *sub, int32_t all,
                                   int32_t period, int32_t balances);
void cm_collect_from_subgroup_FAST(cmop deal, group *parent, group *sub, int32_t all,
                                   int32_t period, int32_t balances);
// Period q of the subgroup into the parent with exchange factor f; `last` also adds cell q + 1
// of the rate amounts the END items read.
void cm_collect_group_1per(cmop deal, group *parent, group *sub, int32_t q, int32_t last, double f);
// The same at the exchange factor of period q (FULL) or unconverted (FAST).
void cm_collect_group_1per_FULL(cmop deal, group *parent, group *sub, int32_t q, int32_t last);
void cm_collect_group_1per_FAST(cmop deal, group *parent, group *sub, int32_t q, int32_t last);
// The interest-shortfall figures alone: the subgroup's totals and its period cell, at the
// period's exchange factor when the two groups carry different currency records.
void cm_collectg_collat_intshort(cmop deal, group *parent, group *sub, int32_t period);
