// The further attributes of a tranche that request OCMOADDLINFO_GET_TR_INFO reads, one per
// inpval_int: its CSI identifiers, its refinancing labels, its ORIGBAL_REDUCED_TO schedule, the
// value it passes through and its full name.
#pragma once

#include <cstdint>

#include "api/ocmo_addl_info.h"
#include "deal/record/deal.h"

// Answers the request for tranche `no`: 0, or 1 with the message in retval_msg for a bad tranche
// number or attribute.
int cm_addlinfo_get_tr_info(cmop deal, OCMO_ADDL_INFO *info, int32_t no);
