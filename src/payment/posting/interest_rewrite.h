// The first period's rewrite of the interest of the period before: a tranche whose first period
// of the run follows the update file's period shows, for the period before, the interest its
// blocks' coupons earn on the balance the update's factors give.
#pragma once

#include <cstdint>

#include "deal/items/blocks.h"
#include "deal/record/deal.h"

// "REWRITE_TR_INT: Should never be here!": an interest rewrite that the deal does not allow.
extern const char CMO_MSG_REWRITE_TR_INT_NEVER[];

// Recomputes the tranche's interest of the period `back` periods before curper from its blocks
// and rewrites it (with the cash flow) in that period's stored record. Only one period back, and
// only where the deal's interest-rewrite switches allow it; otherwise the message is raised at
// every error level and, when it comes back, the rewrite goes on.
void rewrite_tr_int(cmop deal, trp tranche, int32_t back);

// 1 when the posting rewrites the tranche's interest of the period before in this period: the
// first period of the run right after the period before the clock's start, with the deal's and
// the tranche's rewrite switches.
int cm_first_int_rewrite_due(cmop deal, trp tranche);
