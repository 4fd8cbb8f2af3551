// DEFINE HEDGE: the names of the deal's hedges, declared before their legs are given,
//   DEFINE HEDGE "name" {sep "name"}     (sep: "+", "," or "&")
// each added to the deal's hedge list (deal/items/hedges.h).
#pragma once

#include "deal/record/deal.h"

// Message texts.
extern const char CMO_MSG_HEDGE_QUOTE_EXPECTED[];
extern const char CMO_MSG_HEDGE_TWICE[];      // name
extern const char CMO_MSG_HEDGE_TRAILING[];   // the rest of the record

// The DEFINE kind (cursor after HEDGE).
void cm_pars_define_hedge(cmop deal);
