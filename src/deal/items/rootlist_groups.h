// Root-list groups: in a deal whose top class distributes by ROOTLIST, the
// groups that stand for the top class's members (the default class list of
// DEFINE OC_STRUCTURE, a group's reinvestment income).
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// 1 when group `groupno` (1 or more) is a root-list group: the top class is of
// the ROOTLIST kind and either the deal's root is a ROOT_LIST whose first pool
// the group's first pool is, or the root is of another kind and the number is
// not above the top class's member count.
bool cm_is_rootlist_group(cmop deal, int32_t groupno);
