// The collateral group requests: a group's related groups, attributes and settings, and the
// group facts the engine does not keep yet as "not supported yet" requests.
#pragma once

#include <cstdint>

#include "api/ocmo_addl_info.h"
#include "deal/record/deal.h"

// The family's handler (CM_ADDLINFO_GROUPS).
int cm_addlinfo_group_info(OCMO *ocmop, cmop deal, OCMO_ADDL_INFO *info, int32_t type,
                           int32_t no);
