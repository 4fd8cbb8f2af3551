// A test deal with a deal clock: the clock is described field by field as a deal file's
// DEAL_CLOCK_INFO would leave it, then set up with cm_setup_deal_abs_clock_info. Errors come
// back through the entry shell, so a test can read the message.
#pragma once

#include <string>

#include "api/foundation/entry_shell.h"
#include "clock/clock_setup.h"
#include "deal/record/test_deal.h"

struct ClockDeal : TestDeal {
  ClockDeal() { handle.ocmo_return_if_error = 1; }

  // A clock whose period 1 pays on `first`, `months` months per period and the payment rules
  // every `freq` periods.
  explicit ClockDeal(int32_t first, int32_t months = 1, int32_t freq = 1) : ClockDeal() {
    deal.clock.clock_first_paydate = first;
    deal.clock.clock_months = months;
    deal.clock.dci.dci_freq = freq;
    cm_setup_deal_abs_clock_info(&deal);
  }

  // Runs the body inside an entry shell; the error message, or "" when it ran through.
  template <class F>
  std::string run(F &&body) {
    return ocmo_entry(&handle, "CLOCK_TEST", body) == 0 ? std::string() : msg();
  }
};
