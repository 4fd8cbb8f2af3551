// The tranche information requests: reported values of the update files, identifiers, dates,
// amounts, rates and marks of one tranche, and a few deal-wide facts of the update files.
#pragma once

#include <cstdint>

#include "api/ocmo_addl_info.h"
#include "deal/record/deal.h"

// The family's handler (CM_ADDLINFO_TRANCHE_INFO).
int cm_addlinfo_tranche_info(OCMO *ocmop, cmop deal, OCMO_ADDL_INFO *info, int32_t type,
                             int32_t no);
