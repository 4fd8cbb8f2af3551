// A fixture deal (of tests/data/api/handle unless the test names other folders) opened at a settlement of the test's choosing for the
// length of a test, run at a constant CPR, with the message its open left.
#pragma once

#include <string>

#include "api/handle/open_fixture.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "deal/record/deal.h"

struct SettledDeal {
  OpenSlots slots;
  OCMOMISC settings = quiet_settings();
  OCMO *h = nullptr;
  // Mode 0 with settlement 0 opens at the deal's own settlement, mode 1 at `settle`; `dirs` are
  // the deal and update folders.
  SettledDeal(const char *name, int32_t mode, long settle, const std::string &dirs = kOpenDirs) {
    h = ocmo_deal(&settings, dirs.c_str(), name, mode, settle, 0, 0, nullptr, nullptr);
    if (h) h->ocmo_return_if_error = 1;
  }
  ~SettledDeal() {
    ocmo_free(&h);
    ocmo_settings_clear_error_area(&settings); // a failed open's texts are the record's
  }
  SettledDeal(const SettledDeal &) = delete;
  SettledDeal &operator=(const SettledDeal &) = delete;
  cmop deal() const { return h->ocmo_cmop; }
  std::string message() const {
    return settings.ocmomisc_err_msg1 ? settings.ocmomisc_err_msg1 : "";
  }
  void run(double cpr) {
    double speeds[2] = {0.0, cpr};
    ocmo_cashflows(h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  }
};
