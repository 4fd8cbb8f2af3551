// The OC value and OC target of the groups with an OC_STRUCTURE, after parsing: each such group's
// target is its INIT_OCT, at most the original balance of the supported blocks its collateral
// backs; its value is its collateral less that balance. Group 0 reports the sum
// of the groups, or its own collateral less its own balance when a block's group has no target.
//
// Field readings: every OC_STRUCTURE is an OC-target record, its target amount INIT_OCT; a
// group's collateral is its balance at the start (as the parse-time OC takes it). The model
// flags no tranche as giving group 0's OC value.
#pragma once

#include "deal/record/deal.h"

void cm_build_oc_val_and_target_info(cmop deal);
