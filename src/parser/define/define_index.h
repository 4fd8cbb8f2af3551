// DEFINE INDEX: an interest-rate index the deal needs beyond the standard list,
//   DEFINE INDEX [FULLNAME "full name"] name [= MISC_n] {PROXY x | ESTIMATE_REF x | FLOOR n}
// either a deal-specific index whose name begins with "_" (registered as an extended index), or
// in the old form a spare MISC_1..MISC_3 bound to a new name. PROXY and ESTIMATE_REF (alike)
// give the index that stands in for it in forecasts, with an optional signed spread, or a fixed
// rate; they take effect only when the deal accepts the extended index list. FLOOR is reported
// as not supported and still stored in the environment's index record.
#pragma once

#include "deal/record/deal.h"

// Message texts.
extern const char CMO_MSG_DEFINDEX_MISC_NAME[];     // name
extern const char CMO_MSG_DEFINDEX_IN_IDL[];        // name
extern const char CMO_MSG_DEFINDEX_UNDERSCORE[];    // name
extern const char CMO_MSG_DEFINDEX_OLD_FORM[];      // name
extern const char CMO_MSG_DEFINDEX_ONLY_MISC[];     // "Only MISC_n indexes may be redefined"
extern const char CMO_MSG_DEFINDEX_MISC_TWICE[];    // n, deal
extern const char CMO_MSG_DEFINDEX_TWICE[];         // deal, name
extern const char CMO_MSG_DEFINDEX_PROXY_TWICE[];   // deal, name
extern const char CMO_MSG_DEFINDEX_BAD_PROXY[];     // deal, name
extern const char CMO_MSG_DEFINDEX_DEFINED_PROXY[]; // deal, name, proxy name
extern const char CMO_MSG_DEFINDEX_FLOOR[];         // deal

// The DEFINE kind (cursor after INDEX).
void cm_pars_index_define(cmop deal);
