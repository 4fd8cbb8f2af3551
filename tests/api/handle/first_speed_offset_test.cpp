// The first-speed offset of a cash-flow run: the whole months from the date through which a
// child deal applies its top deal's first speed to the handle's first speed forecast date. The
// run sets it (and its copy in the pool memory block) before its periods and clears it when it
// ends; a date after the forecast is reported when the deal checks errors at all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "api/handle/cashflows_steps.h"
#include "api/handle/plain_runs.h"
#include "deal/errors/errdie.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/threads/thread_access.h"

namespace {

struct SeenOffset {
  int32_t deal = -999;
  int32_t pool_block = -999;
};
SeenOffset g_seen;

// The period loop of the run, after noting the offsets it runs with.
void noting_payloop(cmop deal, int32_t known) {
  g_seen.deal = deal->first_speed_offset;
  g_seen.pool_block = deal->pool_mbp ? deal->pool_mbp->hd.mb_1st_speed_offset : -999;
  cm_payloop(deal, known);
}

struct OffsetRun : PlainRun {
  cmo_cashflow_steps saved = cmo_cashflow_steps_table();
  OffsetRun() {
    g_seen = SeenOffset{};
    cmo_cashflow_steps_table().payloop = noting_payloop;
  }
  ~OffsetRun() { cmo_cashflow_steps_table() = saved; }
  // The run's error message as the caller reads it, its leading line break included.
  std::string message() const {
    ERRINFO *info = ocmo_errinfo(h);
    if (!info) return "";
    std::free(info->errfile);
    return info->errmsg ? info->errmsg : "";
  }
};

TEST(FirstSpeedOffset, RunsWithTheMonthsToTheForecastAndClearsThem) {
  struct Case {
    const char *reason;
    int32_t child_date;
    long forecast;
    int32_t expected; // the offset the periods run with
  } cases[] = {
      {"no child first-speed date", 0, 20240501, 0},
      {"two months before the forecast", 20240325, 20240501, 2},
      {"days are not counted", 20240301, 20240531, 2},
      {"in the forecast's month", 20240515, 20240501, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reason);
    OffsetRun r;
    ASSERT_NE(r.h, nullptr);
    r.deal()->child_1st_speed_date = c.child_date;
    r.h->ocmo_1st_speed_forecast = c.forecast;
    r.run();
    ASSERT_EQ(r.h->ocmo_run_stage, 4) << r.message();
    EXPECT_EQ(g_seen.deal, c.expected);
    EXPECT_EQ(g_seen.pool_block, c.expected);
    EXPECT_EQ(r.deal()->first_speed_offset, 0);
    ASSERT_NE(r.deal()->pool_mbp, nullptr);
    EXPECT_EQ(r.deal()->pool_mbp->hd.mb_1st_speed_offset, 0);
  }
}

// A child first-speed date after the forecast: refused as an internal error when the deal checks
// errors, the offset cleared again; at check level 0 the run goes on with the negative offset.
TEST(FirstSpeedOffset, DateAfterTheForecast) {
  for (int32_t level : {1, 0}) {
    SCOPED_TRACE(level);
    OffsetRun r;
    ASSERT_NE(r.h, nullptr);
    cm_thread_get_cmoerrp(r.deal())->errchk_level = level;
    r.deal()->child_1st_speed_date = 20240701;
    r.h->ocmo_1st_speed_forecast = 20240501;
    r.run();
    if (level > 0) {
      EXPECT_NE(r.h->ocmo_run_stage, 4);
      EXPECT_EQ(r.message().rfind("\n Internal error: For deal PLAINRUN "
                                  "apply_1st_speed_forecast_to_date 20240701 could not be later "
                                  "than ocmo_1st_speed_forecast 20240501 ",
                                  0),
                0u)
          << r.message();
      EXPECT_EQ(g_seen.deal, -999); // no period ran
    } else {
      EXPECT_EQ(r.h->ocmo_run_stage, 4) << r.message();
      EXPECT_EQ(g_seen.deal, -2);
      EXPECT_EQ(g_seen.pool_block, -2);
    }
    EXPECT_EQ(r.deal()->first_speed_offset, 0);
    if (r.deal()->pool_mbp) {
      EXPECT_EQ(r.deal()->pool_mbp->hd.mb_1st_speed_offset, 0);
    }
  }
}

} // namespace
