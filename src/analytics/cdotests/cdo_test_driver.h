// The CDO test driver: evaluates a test kind for every collateral group that carries it, and
// keeps value, status and detail record in the group's record of the kind.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Evaluates kind `kind` for every group that carries it (groups with a membership formula are
// never tested). Nothing is done for a kind no group carries, or for a deal opened with the
// parse of its collateral left out.
void cm_calc_cdotest(cmop deal, int32_t kind);

// Evaluates the kinds `first` to `last` (at most the deal's last kind), in ascending order.
void cm_calc_cdotests(cmop deal, int32_t first, int32_t last);

// Installs the driver as the engine's CDO test service, through which the parse runs it.
void cm_install_cdo_tests();
