// Paid-down tests of blocks, classes and groups: whether a block is paid down (by its balance,
// its PAID_DOWN_WHEN formula or its notional kind), whether a class is, and whether every group
// associated with a group has paid down by a period.
#pragma once

#include <cstdint>

#include "deal/items/classes.h"
#include "deal/items/group_record.h"
#include "deal/record/deal.h"
#include "parser/tranches/block_paid_down.h"

// The group's second paid-down period, the one the collateral tests read: nothing in a run sets
// it apart from the first yet, so until something does it is the group's paid-down period.
// Reading an unset second period as period 0 would call every group paid down at once.
int32_t cm_group_second_paiddown_per(const group *g);
// 1 when every group associated with the group has paid down by the period: its paid-down
// period (the second one with `use_second`; lowered to the group's cap when that is positive
// and smaller) is before `per`, or equal to it with `allow_equal`. 0 for a group without
// associated groups. A bad associated group number goes to the group error reporter (0 when it
// returns).
int cm_all_assoc_groups_paid_down(cmop deal, const group *g, int32_t per, int32_t allow_equal,
                                  int32_t use_second);

// 1 when the class is paid down: no balance, and every member block paid down (a class without
// member blocks is).
int cm_class_paid_down(cmop deal, const cmo_class *c);
