// The pricing records: the prepayment speeds (PRICING SPEED) and draw rates (PRICING_DRAW_RATE)
// a deal is priced at, per group.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// "PRICING SPEED [GROUP g] unit value ...": the group's pricing unit (a prepayment-unit word:
// PSA, CPR, SMM, ...) and its values (blanks between), one per period from period 1 (`hdr.pricing_speeds`;
// group 0, the whole deal, without GROUP). At least one value is needed. Returns 0.
int cm_pars_pricing(cmop deal, int32_t rectype);
// "PRICING_DRAW_RATE [GROUP g] unit value ...": the same for the group's draw rates
// (`hdr.pricing_draw_rates`).
int cm_pars_pricing_draw_rate(cmop deal, int32_t rectype);
