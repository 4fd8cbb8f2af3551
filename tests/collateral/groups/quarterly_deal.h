// A set-up deal for the group queries: per-period vectors of 10 periods (31 cells, the last 16
// the history cells when the deal keeps collateral history), a run that starts at deal period 1
// and payment rules every third period from period 3 (a quarterly distribution).
#pragma once

#include "deal/runstate/run_fixture.h"

struct QuarterlyDeal : RunFixture {
  void SetUp() override {
    RunFixture::SetUp();
    deal->vect_len = 10;
    deal->clock.startper = 1;
    deal->clock.first_pay_per = 3;
    deal->clock.dci.dci_freq = 3;
    deal->clock.max_clock_months = 3;
  }
};
