// A walk over a deal's child deals that visits each deal of the tree once, however many parents
// reference it, and that passes over deals which hand nothing down to their children.
#pragma once

#include <functional>

#include "deal/record/deal.h"

// Calls `visit(parent, child)` for every child deal reference below `deal`, depth first, and
// descends into each child once. A re-securitisation parsed with its top deal only, and a paid-down
// deal whose update date has reached its paid-down update, pass nothing on: their children are
// neither visited nor descended into.
void cm_walk_child_deals(cmop deal, const std::function<void(cmop parent, cmop child)> &visit);
