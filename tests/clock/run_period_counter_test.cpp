// The run period counter through whole cash-flow runs: a rule keeps COLLATPER in V1 every
// period, and each period's end reads it with the clock's counter. Both count the periods from
// the run's start period, 1 in the first, and a second run counts from 1 again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/handle/period_watch.h"
#include "deal/items/symvar_table.h"

namespace {

const std::string kClockDirs =
    std::string(OCMO_TEST_DATA) + "/clock " + std::string(OCMO_TEST_DATA) + "/clock";

struct Seen {
  int32_t period, counter;
  double collatper; // V1 as the rule left it
};

} // namespace

TEST(RunPeriodCounter, CollatperCountsTheRunsPeriods) {
  OpenedDeal d("COLLATPER", kClockDirs);
  ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    std::vector<Seen> seen;
    run_watching_periods(d, 6.0, [&](cmop deal, int32_t period) {
      const symvar *v1 = cm_symvar_entry(deal, 1);
      seen.push_back({period, deal->clock.run_per, v1 ? v1->sv_value : -1.0});
    });
    ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
    ASSERT_GE(seen.size(), 24u);
    const int32_t startper = d.deal()->clock.startper;
    for (const Seen &s : seen) {
      EXPECT_EQ(s.counter, s.period - startper + 1) << s.period;
      EXPECT_EQ(s.collatper, s.counter) << s.period;
    }
    EXPECT_EQ(seen.front().counter, 1);
  }
}
