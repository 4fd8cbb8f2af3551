// A whole cash-flow run of an opened fixture deal at 6 CPR into the memory store, with the
// per-period information callback called at each period's end when one is given.
#pragma once

#include <gtest/gtest.h>

#include "api/handle/opened_deal.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "payment/period/period_steps.h"

using period_end_fcn = int (*)(OCMO *, int32_t, int32_t, int32_t, int32_t, int32_t);

// False (with the failure recorded) when the deal did not open or the run did not reach stage 4.
inline bool run_at_6cpr(OpenedDeal &d, period_end_fcn at_end = nullptr) {
  EXPECT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  if (!d.h) return false;
  if (at_end) {
    d.h->ocmo_info_1period_fcn = reinterpret_cast<ocmo_callback_fcn>(at_end);
    d.h->ocmo_info_1period_flag = OCMOINFO_1PER_WHEN_END;
  }
  double speeds[2] = {0.0, 6.0};
  ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  EXPECT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  return d.h->ocmo_run_stage == 4;
}
