// The checks the child-deal driver makes of DEFINE DEAL_DATA_FROM_CHILD once a deal's children
// are linked: the child named for the whole deal or for a ground group must be the one child
// deal behind its collateral. With GROUP AUTO every ground group first takes the name of the
// child behind its pools; a group name that no single child backs is dropped.
#pragma once

#include "deal/record/deal.h"

extern const char CMO_MSG_DDFC_NOT_PRESENTED[];       // deal, child
extern const char CMO_MSG_DDFC_MORE_THAN_ONE[];       // deal, child
extern const char CMO_MSG_DDFC_GROUND_ONLY[];         // deal, group, child
extern const char CMO_MSG_DDFC_GROUP_NOT_PRESENTED[]; // deal, group, child
extern const char CMO_MSG_DDFC_GROUP_MORE_THAN_ONE[]; // deal, group, child

void cm_check_deal_data_from_child(cmop deal);
