// The deal information requests: the deal's descriptive texts and their part lists, its
// country and library version, and its master-trust mark.
#pragma once

#include <cstdint>

#include "api/ocmo_addl_info.h"
#include "deal/record/deal.h"

// The family's handler (CM_ADDLINFO_DEAL_INFO). The codes of the family not built yet answer
// "OCMOADDLINFO type %d is not supported yet".
int cm_addlinfo_deal_info(OCMO *ocmop, cmop deal, OCMO_ADDL_INFO *info, int32_t type,
                          int32_t no);
