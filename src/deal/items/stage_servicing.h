// The servicing record of one stage of a staged loan: a NEXTSTAGE or NEXTARM stage that pays on
// its own frequency keeps its terms in a servicing record of its own, hung on its ARM stage
// record.
#pragma once

#include "deal/items/pools.h"
#include "deal/record/deal.h"

// Gives the stage record its own servicing record (monthly) when it has none; an existing one
// is left as it is.
void cm_malloc_arm_piservp(cmop deal, pi_arm *arm);
