// The collateral terms' set-up (SIZE_VECTORS) that the run set-up starts from, until it joins:
// the initial maximum pool remaining-term and life-term periods of a plain deal.
#pragma once

#include "deal/record/deal.h"

// Fills the initial maximum remaining-term and life-term periods of the deal's run record when
// the collateral terms' set-up has not: for a deal paying monthly without reinvestment
// collateral, termination date or block pay schedules of its own, both are the period of the
// longest remaining term (startper - 1 + months). Other deals raise "Collateral terms set-up
// cm_setup_collat_terms is not supported yet" (returning 0 when the error comes back).
int cm_setup_collat_terms_seam(cmop deal);
