// Test support for the prepayment models: a fixture deal of tests/data/api/handle opened with a
// model selected in the settings' alternate-use block, the error-checking level switched off
// for the length of a scope, and the demonstration model's rates worked out from its published
// formula (a refinancing S-curve on the seven-year Treasury path plus the pool's spread, a
// 30-month seasoning ramp and a quarterly seasonal factor, scaled by the caller's speeds).
#pragma once

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include "api/handle/open_fixture.h"
#include "api/handle/settings_record.h"
#include "api/ocmo_ppmdl.h"
#include "api/ocmo_speeds.h"
#include "collateral/prepaymodels/model_record.h"
#include "deal/record/deal.h"
#include "deal/threads/thread_access.h"

inline OCMOMISC settings_with_model(int32_t type, int32_t rate) {
  OCMOMISC s = quiet_settings();
  s.ocmomisc_alteruse.altu_ppmdl_type = type;
  s.ocmomisc_alteruse.altu_ppmdl_ratetype = rate;
  return s;
}

// A fixture deal opened with model `type` (0: none) and rate type `rate`.
struct ModelDeal {
  OpenSlots slots;
  OCMOMISC settings;
  OCMO *h;
  explicit ModelDeal(int32_t type, const char *name = "PLAINRUN", int32_t rate = 0)
      : settings(settings_with_model(type, rate)), h(open_fixture(&settings, name)) {
    if (h) h->ocmo_return_if_error = 1;
  }
  ~ModelDeal() {
    ocmo_free(&h);
    ocmo_settings_clear_error_area(&settings);
  }
  ModelDeal(const ModelDeal &) = delete;
  ModelDeal &operator=(const ModelDeal &) = delete;

  cmop deal() const { return h->ocmo_cmop; }
  ppi_pmdl *record() const { return ppmdl_record_of(h); }
  // The message of a failed open, and the last error of the handle.
  std::string open_error() const {
    return settings.ocmomisc_err_msg1 ? settings.ocmomisc_err_msg1 : "";
  }
  std::string last_error() const { return handle_last_error(h); }
};

// The whole text of the handle's last error (handle_last_error keeps its first line only).
inline std::string full_error(OCMO *h) {
  ERRINFO *info = ocmo_errinfo(h);
  if (!info) return "";
  std::free(info->errfile);
  return info->errmsg ? info->errmsg : "";
}

// The fatal stop prints its message on standard output; a death test reads standard error.
inline void stdout_to_stderr() {
  std::fflush(stdout);
  dup2(2, 1);
}

// Non-fatal errors of the deal are not raised while the scope lasts.
struct ChecksOff {
  cmoerrp e;
  int32_t saved;
  explicit ChecksOff(cmop deal) : e(cm_thread_get_cmoerrp(deal)), saved(e->errchk_level) {
    e->errchk_level = -1;
  }
  ~ChecksOff() { e->errchk_level = saved; }
};

// What the demonstration model gives a pool, worked out here from its formula: the rates of
// months 1 to min(count, remaining term); `speeds` is the caller's vector (element 0 not a
// month), empty for none.
struct DemoPool {
  double gross_coupon;
  int32_t age; // negative: original term minus remaining term
  int32_t origterm, remterm;
  double spread;
};
inline std::vector<double> demo_rates(const DemoPool &p, const std::vector<double> &cmt7,
                                      int32_t month, int32_t count,
                                      const std::vector<double> &speeds) {
  const int32_t n = std::min(count, p.remterm);
  const int32_t age = p.age >= 0 ? p.age : p.origterm - p.remterm;
  std::vector<double> out(static_cast<size_t>(n) + 1, 0.0);
  double k = 1.0;
  for (int32_t t = 1; t <= n; ++t) {
    const double seasoning = age + t < 30 ? (age + t) / 30.0 : 1.0;
    // Months 1, 2 and 12: 0.8; 3 to 5: 1.0; 6 to 8: 1.2; 9 to 11: 1 + 0.2 sin(3.1415).
    const double season = 1 + 0.2 * std::sin(3.1415 / 2 * (month / 3 - 1));
    month = month == 12 ? 1 : month + 1;
    const double proxy = cmt7[static_cast<size_t>(t - 1)] + p.spread;
    const double refi = (0.3062 - 0.1822 * std::atan(8.49 * (1.273 - p.gross_coupon / proxy))) * 100;
    if (t < static_cast<int32_t>(speeds.size())) k = speeds[static_cast<size_t>(t)] * 0.01;
    out[static_cast<size_t>(t)] = seasoning * season * refi * k / 12;
  }
  return out;
}

// A seven-year Treasury path for the tests: 4.20 % falling by 2 basis points a month for two
// years, then flat (an input of the tests, not a market series).
inline std::vector<double> test_cmt7_path() {
  std::vector<double> v(CMO_PPMDL_NMONTHS);
  for (size_t t = 0; t < v.size(); ++t) v[t] = 4.20 - 0.02 * static_cast<double>(std::min<size_t>(t, 24));
  return v;
}
