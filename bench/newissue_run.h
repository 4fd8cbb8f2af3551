// The new-issue pass-through fixture (400 million, 360 months) opened and run at 165 PSA through
// the public interface, for the benchmarks that time the statistics on a real run's flows.
#pragma once

#include <string>

#include "api/handle/opened_deal.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"

// `ok` false with the reason when the deal did not open or run.
struct RunFixture {
  inline static const std::string kDir = std::string(OCMO_TEST_DATA) + "/e2e";
  OpenedDeal d{"NEWISSUE", kDir + " " + kDir};
  bool ok = false;
  std::string why;
  RunFixture() {
    if (!d.h) {
      why = d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "open failed";
      return;
    }
    double speeds[2] = {0.0, 165.0};
    ocmo_cashflows(d.h, 0, OCMOSPDT_PSA, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
    ok = d.h->ocmo_run_stage == 4;
    if (!ok) why = d.last_error();
  }
};
