// The tranche display order after parsing: the tranches DEFINE TRANCHE DISPLAY_ORDER names come
// first, in their order, then the others in declaration order.
#pragma once

#include "deal/record/deal.h"

extern const char CMO_MSG_DISPLAY_NAME_UNDECLARED[]; // "For deal %.200s tranche \"%s\" from ..."
extern const char CMO_MSG_DISPLAY_COUNT[];           // "Internal error: For deal %.200s ..."

// Rebuilds the deal's display order in place from the DISPLAY_ORDER names; then, with collateral
// tranches made, checks at EXTENDED 12 that every tranche is in it once.
void cm_pars_process_define_tranche_display_order(cmop deal);
