// The tranche attribute requests: the vector of small attributes that classify a tranche
// (category, price/yield basis, suggested discount-margin index, index lag, floor state and
// schedule propagation), the further attributes read one at a time, and the identifiers a caller
// sets.
#pragma once

#include <cstdint>

#include "api/ocmo_addl_info.h"
#include "deal/record/deal.h"

// The family's handler (CM_ADDLINFO_TRANCHE_ATTRIBUTES).
int cm_addlinfo_tranche_attributes(OCMO *ocmop, cmop deal, OCMO_ADDL_INFO *info, int32_t type,
                                   int32_t no);
