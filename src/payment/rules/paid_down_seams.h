// The paid-down test of a rule's associated groups, built with the tranche-interest work. Until
// it is joined here a rule tied to a group stops with "Group paid-down test
// cm_all_assoc_groups_paid_down is not supported yet".
#pragma once

#include <cstdint>

#include "deal/items/group_record.h"
#include "deal/record/deal.h"

// 1 when every group associated with the group is paid down at the period.
int cm_all_assoc_groups_paid_down(cmop deal, const group *g, int32_t per, int32_t a, int32_t b);
