// The tranche list requests: lists that relate a tranche to other parts of the deal. Built: the
// indexes its coupon depends on, its corresponding series issuance in a master trust, and the
// make-whole definitions that apply to it. The block information lists, the exchanges, the
// PAC/TAC schedules and the deal part answer "OCMOADDLINFO type %d is not supported yet".
#pragma once

#include <cstdint>

#include "api/ocmo_addl_info.h"
#include "deal/record/deal.h"

// The family's handler (CM_ADDLINFO_TRANCHE_LISTS).
int cm_addlinfo_tranche_lists(OCMO *ocmop, cmop deal, OCMO_ADDL_INFO *info, int32_t type,
                              int32_t no);
