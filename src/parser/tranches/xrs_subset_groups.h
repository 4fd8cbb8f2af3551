// The XRS band groups: a SUBSET XRS group declared over a group for one of its pass-through rate
// bands (or its WACIO strip), so that the band's collateral can be reported and referred to as a
// group of its own. The XRS set-up after parsing and the pass-through rate parser call it.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct group;

extern const char CMO_MSG_XRS_NEGATIVE_BAND[];      // "Internal error: Negative index for XRS"
extern const char CMO_MSG_XRS_GROUP_BEFORE_DECL[];  // name
extern const char CMO_MSG_XRS_GROUP_NO_SETTING[];   // name

// Declares the band group of `band` over the group (99999 and above: the WACIO strip) by
// parsing the GROUP text "\"XRS_<label>_<name or number>\" SUBSET XRS <label> = <group>" on a
// record of its own, the deal's record and cursor put back afterwards, also when the
// declaration fails. Returns the new group's number; -1 when an error was passed over.
int32_t cm_init_xrs_subset_group(cmop deal, group *g, int32_t band);
