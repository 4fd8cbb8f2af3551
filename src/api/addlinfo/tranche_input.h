// How a tranche request names its tranche: the tranche number in addl_info_no, from 0 (the
// residual) to the deal's highest tranche number.
#pragma once

#include <cstdint>

#include "api/ocmo_addl_info.h"
#include "deal/items/blocks.h"
#include "deal/record/deal.h"

// Tranche `no` of the deal, from its tranche vector when built, else from its list; NULL with
// "Invalid trnum passed - %d" (the request fails) for a number outside 0 to the highest tranche
// number.
trp cm_addlinfo_tranche(cmop deal, OCMO_ADDL_INFO *info, int32_t no);
