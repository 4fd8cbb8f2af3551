// The deal setting requests of the additional-info service: they change a deal between or during
// cash-flow runs (terminate and reinvestment end dates, a hedge leg's termination payment) and
// check the inputs of the settings whose services are not built yet.
#pragma once

#include <cstdint>

#include "api/ocmo_addl_info.h"
#include "deal/record/deal.h"

// The family's handler (CM_ADDLINFO_DEAL_SETTINGS).
int cm_addlinfo_deal_settings(OCMO *ocmop, cmop deal, OCMO_ADDL_INFO *info, int32_t type,
                              int32_t no);
