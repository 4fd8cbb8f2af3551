// DEFINE INDEX_DETERMINATION_DAY: the day of the month on which one sub-series of an index is
// fixed, moved by a business-day convention, with an optional look-back convention,
//   DEFINE INDEX_DETERMINATION_DAY LIBOR_1MO("subname") 15 [convention]
//          [LOOKBACK convention [BUSINESS_CENTER centre]]
// Conventions take the deal's default business centre ("NYC" when the deal has none); a
// BUSINESS_CENTER after an active look-back convention gives both conventions that centre. The
// index-rate look-up of the run reads the fields on the sub-series.
#pragma once

#include "deal/record/deal.h"

// Message texts.
extern const char CMO_MSG_DETERM_NEEDS_SUBNAME[]; // deal, index name
extern const char CMO_MSG_DETERM_BAD_SUBNAME[];   // "CM_PARS_INDEX_DETERMINATION_DAY: internal ..."
extern const char CMO_MSG_DETERM_TWICE[];         // "Duplicated define INDEX_DETERMINATION_DATE ..."

// The DEFINE kind (cursor after INDEX_DETERMINATION_DAY).
void cm_pars_define_index_determination_day(cmop deal);
