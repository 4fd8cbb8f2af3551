// The collateral group requests: a group's related groups, attributes and settings, and the
// group facts the engine does not keep yet as "not supported yet" requests.
#pragma once

#include <cstdint>

#include "api/ocmo_addl_info.h"
#include "deal/record/deal.h"

// How the deal provisions its principal deficiency for the group: 0 without a GROUP_INFO
// standardized variable "PDL_AGG" of the group; else 3 unless the deal excludes non-performing
// loans from the support basis; else 1 with an INFO variable "PDL_DEBIT_PCT" (of any group),
// else 2.
int32_t get_pdl_provisioning_method(cmop deal, int32_t groupno);

// The family's handler (CM_ADDLINFO_GROUPS).
int cm_addlinfo_group_info(OCMO *ocmop, cmop deal, OCMO_ADDL_INFO *info, int32_t type,
                           int32_t no);
