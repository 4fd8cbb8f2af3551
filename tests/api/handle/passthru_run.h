// The e2e pass-through deal (one pool of 400 million at 8.125 % gross, 357 months left of 360)
// opened and run at 6 CPR with the tranches kept in memory: the run deal that the statistics,
// forward-settlement and speed-solve tests start from.
#pragma once

#include <string>

#include "api/handle/opened_deal.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"

struct PassthruRun : OpenedDeal {
  PassthruRun() : OpenedDeal("PASSTHRU", std::string(OCMO_TEST_DATA) + "/e2e") {
    double speeds[2] = {0.0, 6.0};
    if (h) ocmo_cashflows(h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  }
};
