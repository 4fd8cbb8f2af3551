// The NONSUP_INTSHORT pay action: the non-supported interest shortfall that the rule's FROM
// NONSUP_INTSHORT took from some blocks goes to the listed blocks, pro rata by the interest each
// received in the period; each section gets its part of the amount and its blocks take it in
// order, a block that takes less leaving the rest to the blocks after it in its section.
#pragma once

#include "deal/items/payrules.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_NSIS_NEEDS_FROM[]; // "\"pay: NONSUP_INTSHORT\"  needs  ..."

// Pays the rule's NONSUP_INTSHORT clause. When the listed blocks received no interest at all
// nothing is redistributed (their shares are undefined).
void nsis_pay(cmop deal, const prp *clause);
