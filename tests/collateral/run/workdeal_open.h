// WORKDEAL (tests/data/collateral/workers: 240 pools in four groups), or another fixture deal,
// opened through the public interface with a forced pool-worker count, for the pool-worker tests.
#pragma once

#include <string>

#include "api/handle/open_fixture.h"
#include "deal/record/deal.h"

inline const std::string kWorkdealDir = std::string(OCMO_TEST_DATA) + "/collateral/workers";

// WORKDEAL (or another deal of the test-data folder `dir`) with `workers` pool workers forced on
// (10000 + n; 0: no threads), its errors returned to the caller; freed with the record.
struct OpenedWorkdeal {
  OpenSlots slots;
  OCMOMISC s = quiet_settings();
  OCMO *h = nullptr;
  explicit OpenedWorkdeal(int32_t workers, const char *name = "WORKDEAL",
                          const std::string &dir = kWorkdealDir) {
    if (workers > 0) {
      s.ocmomisc_alteruse.altu_v_max_threads[2] = 10000 + workers;
      s.ocmomisc_alteruse.altu_v_max_threads[3] = 10000 + workers;
    }
    const std::string dirs = dir + " " + dir;
    h = ocmo_deal(&s, dirs.c_str(), name, 0, 0, 0, 0, nullptr, nullptr);
    if (h) h->ocmo_return_if_error = 1;
  }
  ~OpenedWorkdeal() {
    ocmo_free(&h);
    ocmo_settings_clear_error_area(&s); // a failed open's texts are the record's
  }
  OpenedWorkdeal(const OpenedWorkdeal &) = delete;
  OpenedWorkdeal &operator=(const OpenedWorkdeal &) = delete;
  cmop deal() const { return h->ocmo_cmop; }
  std::string open_error() const { return s.ocmomisc_err_msg1 ? s.ocmomisc_err_msg1 : ""; }
};
