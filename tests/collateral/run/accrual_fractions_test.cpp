// Accrual periods of pool payments and the rate fraction of a pool period: end dates by pay
// day and delay, accrual days by day count (February, month ends, business-day-free counts),
// the rate fraction by days used, year basis, BOND day counts, VECTOR day counts and the first
// collateral accrual from the cutoff date, and the messages of bad day-count codes.
#include "collateral/run/accrual_fractions.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/run_fixture.h"
#include "util/deal_daycount.h"

namespace {

// Turns an annual rate in percent into a monthly fraction: 6.0 * kScale is 0.005, the full 30-day
// month that the rate tests scale up or down.
constexpr double kScale = 1.0 / 1200.0;

// Fixture whose collateral pays on the 25th, with 2023-12-25 as the pay date of period 0 and a run
// starting at period 1. The expected dates and day counts below follow from these three clock
// values, so changing one shifts them.
struct Accrual : RunFixture {
  void SetUp() override {
    RunFixture::SetUp();
    deal->clock.coll_payday = 25;
    deal->clock.coll_base_paydate = 20231225;
    deal->clock.startper = 1;
  }
  // Runs the count inside d.run, which returns nonzero when the call raises an error; n then stays
  // at -1, a value no case expects.
  int32_t days(int32_t end, int32_t code, int32_t months = 1, int32_t earliest = 0) {
    int32_t n = -1;
    EXPECT_EQ(d.run([&] {
      n = cm_calc_mb_accrual_days_3(deal, end, code, nullptr, 0, 0, months, earliest, 0);
    }), 0) << d.msg();
    return n;
  }
  // Computes the fraction for a 6 percent rate. An override of 0.0 means no days are given, and
  // the default factor of -1.0 leaves the result unscaled.
  double frac(const daycount *dc, int32_t date, double override, int32_t period = 1,
              double *used = nullptr, double factor = -1.0) {
    double f = -1.0;
    EXPECT_EQ(d.run([&] {
      f = cmo_calc_mb_rate_fracper(deal, date, period, dc, nullptr, 0, override, 0, 6.0, kScale,
                                   used, nullptr, factor);
    }), 0) << d.msg();
    return f;
  }
};

// The result is a packed yyyymmdd number whose day isn't cut to the month's length: pay day 31
// against the 25th steps March back to February and yields 20240231, which isn't a calendar date.
TEST_F(Accrual, EndDate) {
  const struct {
    int32_t date, pay_day, months_back, want;
    const char *why;
  } cases[] = {
      {20240325, 0, 0, 20240325, "pay day 0 keeps the date's day"},
      {20240325, 20, 0, 20240320, "an earlier pay day in the same month"},
      {20240325, 31, 0, 20240231, "a pay day after the collateral's 25th: the month before"},
      {20240325, 0, 2, 20240125, "two months of delay"},
      {0, 0, 0, 20231225, "date 0: the collateral pay date of period 0"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(cm_calc_mb_accrual_enddate(deal, c.date, c.pay_day, c.months_back), c.want) << c.why;
}

// One-month actual counts add the days left in the previous month to the days reached in this one.
// For 2023-01-30 that is 31 - 30 = 1 plus 30, so 31. Three months to 2024-04-15 give 16 + 29 + 31
// + 15 = 91.
TEST_F(Accrual, DaysByDayCount) {
  const struct {
    int32_t end, code, months, earliest, want;
    const char *why;
  } cases[] = {
      {20230315, DC_ACTUAL360, 1, 0, 28, "February 2023"},
      {20240315, DC_ACTUAL360, 1, 0, 29, "February 2024"},
      {20230331, DC_ACTUAL360, 1, 0, 31, "max(0, 28 - 31) + min(31, 31)"},
      {20230130, DC_ACTUAL365, 1, 0, 31, "max(0, 31 - 30) + min(30, 31)"},
      {20240310, DC_ACTUALCY365, 1, 0, 28, "a 29-day February counts 28"},
      {20240229, DC_ACTUALCY360, 1, 0, 30, "max(0, 31 - 29) + min(29, 28)"},
      {20240315, DC_30360, 1, 0, 30, "30/360"},
      {20240229, DC_30365, 1, 0, 30, "30/365"},
      {20240415, DC_ACTUAL360, 3, 0, 91, "three months from 2024-01-15"},
      {20240415, DC_30360, 3, 0, 90, "three 30-day months"},
      {20240415, DC_ACTUAL360, 3, 20240301, 45, "no earlier than 2024-03-01"},
  };
  for (const auto &c : cases) EXPECT_EQ(days(c.end, c.code, c.months, c.earliest), c.want) << c.why;
}

// Each entry point reports the bad code under its own prefix; a find result of 0 requires the
// message to start with it.
TEST_F(Accrual, BadDayCountCodes) {
  EXPECT_NE(d.run([&] { cm_calc_mb_accrual_days_3(deal, 20240315, 9, nullptr, 0, 0, 1, 0, 0); }),
            0);
  EXPECT_EQ(d.msg().find("CMO_CALC_MB_ACCRUAL_DAYS: A bad daycount (9)"), 0u) << d.msg();
  daycount bad;
  bad.method = 9;
  EXPECT_NE(d.run([&] {
    cmo_calc_mb_rate_fracper(deal, 20240315, 1, &bad, nullptr, 0, 0.0, 0, 6.0, kScale, nullptr,
                             nullptr, -1.0);
  }), 0);
  EXPECT_EQ(d.msg().find("CM_CALC_MB_RATE_FRACPER: A bad daycount (9)"), 0u) << d.msg();
}

TEST_F(Accrual, RateFractionOfAPeriod) {
  daycount act360, act365, bond365, vect;
  act360.method = DC_ACTUAL360;
  act365.method = DC_ACTUAL365;
  bond365.method = DC_ACTUAL365;
  // The bond flag drops the 360/365 factor: 31 given days yield m * 31 / 30, and no given days
  // yield a whole month.
  bond365.bond = 1;
  vect.method = DC_VECTOR;
  // Entries are picked by period, and last is the highest index, so period 5 falls back to entry
  // 1.
  vect.vector = {DC_ACTUAL360, DC_30360};
  vect.last = 1;
  const double m = 6.0 * kScale;
  const struct {
    const char *why;
    const daycount *dc;
    int32_t date, period;
    double override, want;
  } cases[] = {
      {"no day count: a 30-day month", nullptr, 20230315, 1, 0.0, m},
      {"no day count, 31 days given", nullptr, 20230315, 1, 31.0, m * 31.0 / 30.0},
      {"ACTUAL360 with 31 days given", &act360, 20230315, 1, 31.0, m * 31.0 / 30.0},
      {"ACTUAL365 with 31 days given", &act365, 20230315, 1, 31.0, m * 31.0 / 30.0 * 360.0 / 365.0},
      {"ACTUAL360 over February 2023", &act360, 20230315, 1, 0.0, m * 28.0 / 30.0},
      {"BOND ACTUAL365 without days given", &bond365, 20230315, 1, 0.0, m},
      {"BOND ACTUAL365 with 31 days given", &bond365, 20230315, 1, 31.0, m * 31.0 / 30.0},
      {"VECTOR period 0: its first entry, ACTUAL360", &vect, 20230315, 0, 0.0, m * 28.0 / 30.0},
      {"VECTOR beyond its table: the last entry, 30360", &vect, 20230315, 5, 0.0, m},
  };
  for (const auto &c : cases) EXPECT_NEAR(frac(c.dc, c.date, c.override, c.period), c.want, 1e-15) << c.why;
  double used = 0.0;
  // February's 28 days times 0.5 give 14 days used, and the fraction is halved with them.
  EXPECT_NEAR(frac(&act360, 20230315, 0.0, 1, &used, 0.5), m * 28.0 / 30.0 * 0.5, 1e-15);
  EXPECT_EQ(used, 14.0) << "a factor scales the days used too";
}

// FIRST_COLLAT_ACCRUAL FROM_CUTOFF_PLUS_1 with cutoff 2024-01-10: the first accrual of a run
// from period 1, ending 2024-01-25, runs from 2024-01-11: 14 days.
TEST_F(Accrual, FirstCollateralAccrualFromTheCutoff) {
  deal->hdr.cutoff_date = 20240110;
  // The start date is written straight into the run fields, one day after the cutoff.
  cmo_collat_run &run = cm_collat_run(deal);
  run.first_collat_accrual = 2;
  run.first_accrual_date = 20240111;
  daycount act360;
  act360.method = DC_ACTUAL360;
  double used = 0.0;
  EXPECT_NEAR(frac(&act360, 20240125, 0.0, 1, &used), 6.0 * kScale * 14.0 / 30.0, 1e-15);
  EXPECT_EQ(used, 14.0);
  // Start and end now coincide, so the period has zero days.
  run.first_accrual_date = 20240125;
  frac(&act360, 20240125, 0.0, 1, &used);
  EXPECT_EQ(used, 1e-20) << "a first accrual of no days is kept apart from none";
  // Period 1 is no longer the run's first, so the start date still set above is ignored and the
  // accrual runs from 2023-12-25: 6 days plus 25.
  deal->clock.startper = 2;
  frac(&act360, 20240125, 0.0, 1, &used);
  EXPECT_EQ(used, 31.0) << "a run from a later period accrues December's 31 days";
}

} // namespace
