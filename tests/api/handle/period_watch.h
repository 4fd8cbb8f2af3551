// A whole cash-flow run of an opened fixture deal at a constant CPR, with a look at the deal at
// the end of every period through the handle's per-period information callback.
#pragma once

#include <functional>

#include "api/handle/opened_deal.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "payment/period/period_steps.h"

// The look of the run under way; the callback has no argument of its own to carry it.
inline std::function<void(cmop, int32_t)> &period_watcher() {
  static std::function<void(cmop, int32_t)> watcher;
  return watcher;
}

inline int watch_period_end(OCMO *h, int32_t, int32_t period, int32_t, int32_t, int32_t) {
  period_watcher()(h->ocmo_cmop, period);
  return 0;
}

// Runs the deal, calling `look` with the deal and the period at each period's end; the run
// stage tells whether the run completed (4).
inline void run_watching_periods(OpenedDeal &d, double cpr,
                                 const std::function<void(cmop, int32_t)> &look) {
  period_watcher() = look;
  d.h->ocmo_info_1period_fcn = reinterpret_cast<ocmo_callback_fcn>(&watch_period_end);
  d.h->ocmo_info_1period_flag = OCMOINFO_1PER_WHEN_END;
  double speeds[2] = {0.0, cpr};
  ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  d.h->ocmo_info_1period_fcn = nullptr;
  period_watcher() = nullptr;
}
