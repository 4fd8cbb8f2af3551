// The group and entity settings requests of the additional-info service (codes 173, 182, 192,
// 236): the items a caller adds to a parsed deal and removes again.
#pragma once

#include <cstdint>

#include "api/ocmo_addl_info.h"
#include "deal/record/deal.h"

// The family's handler (CM_ADDLINFO_GROUP_SETTINGS).
int cm_addlinfo_entity_settings(OCMO *ocmop, cmop deal, OCMO_ADDL_INFO *info, int32_t type,
                                int32_t no);
