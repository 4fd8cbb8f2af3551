// The class-tree refresh of a period, built with the payment-rule validation. Until it is joined
// here a deal with classes stops at the period start with "Class-tree refresh
// cm_refresh_class_trees is not supported yet"; a deal without classes has no tree to refresh.
#pragma once

#include <cstdint>

#include "deal/items/classes.h"
#include "deal/record/deal.h"

void cm_refresh_class_trees(cmop deal, classp root, int32_t reason);
