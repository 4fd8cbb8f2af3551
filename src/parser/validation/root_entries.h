// The class-tree questions the rule checks ask of a deal: whether it has a class tree, whether
// its root distributes by ROOT_LIST, and which groups are the root list's entries.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

bool cm_deal_has_class_tree(cmop deal);

// The deal's top class distributes by ROOTLIST.
bool cm_rootlist_deal(cmop deal);

// 1 when group g is one of the root entries of a ROOTLIST deal (the root group's i-th listed
// group for a ROOT_LIST group 0, else i + 1, for each subclass i of the root class); also when
// the root-list error that the look-up raises comes back, so that no second error follows.
bool cm_rootlist_entry(cmop deal, int32_t g);
