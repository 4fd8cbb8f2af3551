// The loan-data requests of the additional-info service: the deal's loan-data (CDL) file opened,
// read by pool and closed (code 181), and the named loan-data items and pool ids (codes 78, 79,
// 112, 160).
#pragma once

#include <cstdint>

#include "api/ocmo_addl_info.h"
#include "deal/record/deal.h"

// The family's handler (CM_ADDLINFO_LOAN_DATA).
int cm_addlinfo_loan_data(OCMO *ocmop, cmop deal, OCMO_ADDL_INFO *info, int32_t type, int32_t no);
