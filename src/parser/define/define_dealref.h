// DEFINE DEALREF: a reference to another deal (a child deal) and how it is used,
//   DEFINE DEALREF "child" {WHOLE_DEAL | INTERNAL | PARSE_WITH_COLLAT | MAKE_COLLAT_TR |
//                           CDP_USE_ACTFACTOR | USE_PRICING_SETTINGS | CDP_DATE date}
// The deal's record of the child is found or added (a second record naming the same child
// updates the one record); WHOLE_DEAL, INTERNAL and PARSE_WITH_COLLAT are accepted and change
// nothing.
#pragma once

#include "deal/record/deal.h"

// The reference kind of a DEFINE DEALREF record.
constexpr int32_t CMO_DEALREF_KIND_DEFINE = 2;

// The DEFINE kind (cursor after DEALREF).
void cm_pars_dealref_define(cmop deal);
