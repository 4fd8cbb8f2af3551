// The credit and class requests: where a credit enhancement's excess goes, the blocks it is ON,
// its accumulated payout, what it covers, its reinvestment rate, caps and FOR lists, and
// whether a block or class lies in a class.
#pragma once

#include <cstdint>

#include "api/ocmo_addl_info.h"
#include "deal/record/deal.h"

// The family's handler (CM_ADDLINFO_CREDITS_CLASSES).
int cm_addlinfo_credits_classes(OCMO *ocmop, cmop deal, OCMO_ADDL_INFO *info, int32_t type,
                                int32_t no);

// OCMOADDLINFO_CREDIT_INFO for credit `no`, by the selector in inpval_int: 0 when served (also
// when the deal holds no credit of that number), 1 for an unknown selector.
int cm_get_addl_credit_info(cmop deal, int32_t no, OCMO_ADDL_INFO *info);
