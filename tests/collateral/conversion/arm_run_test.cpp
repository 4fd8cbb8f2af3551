// An adjustable-rate pool run end to end through the public interface: the ARMRUN fixture deal
// (one new 100 million loan, 4.0 % net and 0.5 servicing over 360 months, resetting every month
// to six-month LIBOR + 2 within a periodic cap of 1, a life floor of 5 and a life cap of 12, with
// its payment re-levelled every month) is opened with its IDX file and run with the index
// forecast of the run's set-up. Every period's collateral is checked against a model computed
// here: the capped coupon path (each reset moves the net coupon towards index + margin by at
// most the periodic cap, reset k reading forecast cell k), the level payment on the gross coupon
// over the months left, prepayment SMM = 1 - (1 - CPR)^(1/12) of the balance after scheduled
// principal. The first coupons of each case are also frozen as worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "api/handle/opened_deal.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_index_set.h"
#include "api/ocmo_speeds.h"
#include "deal/items/group_record.h"
#include "deal/items/pools.h"
#include "deal/record/deal.h"

namespace {

const std::string kDir = std::string(OCMO_TEST_DATA) + "/collateral/armrun";

constexpr double kBalance = 100'000'000.0;
constexpr double kFirstCoupon = 4.0, kServicing = 0.5, kMargin = 2.0;
constexpr double kPeriodicCap = 1.0, kLifeFloor = 5.0, kLifeCap = 12.0;
constexpr int32_t kTerm = 360;

// The forecast a callback hands over: LIBOR at 5.0, 4.0 in month 5 and 6.0 from month 8 on.
double dipping_libor(int32_t k) { return k == 5 ? 4.0 : k >= 8 ? 6.0 : 5.0; }
// Without a callback the set-up forecasts the INITIAL INDEX value for every month.
double initial_libor(int32_t) { return 5.0; }

void dipping_forecast(OCMO *h, int32_t index) {
  std::vector<double> rates(kTerm + 1);
  for (int32_t k = 0; k <= kTerm; ++k) rates[static_cast<size_t>(k)] = dipping_libor(k);
  ocmo_index_set(h, index, kTerm, rates.data());
}

// The collateral by month (index 0 unused; balance 0 is the start).
struct Model {
  std::vector<double> coupon, interest, servicing, sched, prepay, balance;
};

Model model(double (*libor)(int32_t), double cpr) {
  Model m;
  for (auto *v : {&m.coupon, &m.interest, &m.servicing, &m.sched, &m.prepay, &m.balance})
    v->assign(kTerm + 1, 0.0);
  const double smm = 1.0 - std::pow(1.0 - cpr / 100.0, 1.0 / 12.0);
  double c = kFirstCoupon, b = kBalance;
  m.balance[0] = b;
  for (int32_t p = 1; p <= kTerm; ++p) {
    const double target = libor(p) + kMargin;
    c = std::clamp(std::clamp(target, c - kPeriodicCap, c + kPeriodicCap), kLifeFloor, kLifeCap);
    const double g = (c + kServicing) / 1200.0;
    const double pay = b * g / (1.0 - std::pow(1.0 + g, -(kTerm - p + 1)));
    m.coupon[p] = c;
    m.interest[p] = b * c / 1200.0;
    m.servicing[p] = b * kServicing / 1200.0;
    m.sched[p] = std::min(pay - b * g, b);
    m.prepay[p] = smm * (b - m.sched[p]);
    b -= m.sched[p] + m.prepay[p];
    m.balance[p] = b;
  }
  return m;
}

// The fixture, its update files and its IDX file (named by the deal) in one folder.
struct ArmDeal : OpenedDeal {
  ArmDeal() : OpenedDeal("ARMRUN", kDir + " " + kDir) {}
  std::string open_error() const {
    return settings.ocmomisc_err_msg1 ? settings.ocmomisc_err_msg1 : "";
  }
  bool run(double cpr, ocmo_index_fcn_t index_fcn) {
    double speeds[2] = {0.0, cpr};
    ocmo_cashflows(h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, index_fcn, OCMOCFS_MEMSTORE, nullptr);
    return h->ocmo_run_stage == 4;
  }
};

struct Case {
  const char *what;
  ocmo_index_fcn_t index_fcn;
  double (*libor)(int32_t);
  double cpr;
  std::vector<double> first_coupons; // by hand: periods 1, 2, ...
};

TEST(ArmRun, InterestFollowsTheCappedCouponOfTheIndexForecast) {
  const Case cases[] = {
      // 4 + 1, + 1, then index 5 + margin 2.
      {"initial index, 0 CPR", nullptr, initial_libor, 0.0, {5.0, 6.0, 7.0, 7.0, 7.0, 7.0}},
      // Up by the cap to 7; month 5's LIBOR of 4 pulls it to 6, back to 7, and from month 8
      // LIBOR 6 lifts it to 8.
      {"dipping forecast, 6 CPR", dipping_forecast, dipping_libor, 6.0,
       {5.0, 6.0, 7.0, 7.0, 6.0, 7.0, 7.0, 8.0, 8.0, 8.0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ArmDeal d;
    ASSERT_NE(d.h, nullptr) << d.open_error();
    ASSERT_TRUE(d.run(c.cpr, c.index_fcn)) << d.last_error();
    const Model m = model(c.libor, c.cpr);
    for (size_t p = 1; p <= c.first_coupons.size(); ++p)
      EXPECT_DOUBLE_EQ(m.coupon[p], c.first_coupons[p - 1]) << "model, period " << p;
    const mb &g = d.deal()->v_groups[0]->run.gp_mb;
    for (int32_t p = 1; p <= kTerm; ++p) {
      SCOPED_TRACE(p);
      const double tol = 1e-6 * std::max(1.0, m.interest[p] + m.sched[p]);
      EXPECT_NEAR(g.mb_vinterest[p], m.interest[p], tol);
      EXPECT_NEAR(g.mb_vservfeeamt[p], m.servicing[p], tol);
      EXPECT_NEAR(g.mb_vschedprincipal[p], m.sched[p], tol);
      EXPECT_NEAR(g.mb_vprincipal[p] - g.mb_vschedprincipal[p], m.prepay[p], tol);
      EXPECT_NEAR(g.mb_vbalance[p], m.balance[p], 1e-6 * kBalance);
      if (::testing::Test::HasFailure()) return; // one period's report is enough
    }
  }
}

// The run reads its index forecast from the first period on: the index start period is the
// start period; and the group's weighted-average pool carries the loan's ARM step.
TEST(ArmRun, OpenSetsTheIndexStartAndTheAverageStep) {
  ArmDeal d;
  ASSERT_NE(d.h, nullptr) << d.open_error();
  EXPECT_EQ(d.deal()->clock.indexper, d.deal()->clock.startper);
  const pi_arm *loan = d.deal()->run.pools->pi_armp;
  ASSERT_NE(loan, nullptr);
  const pool *w = d.deal()->v_groups[0]->gp_wavg_pip;
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->pi_armp, nullptr);
  const pi_arm *s = w->pi_armp;
  EXPECT_EQ(s->piarm_index_code, loan->piarm_index_code);
  EXPECT_DOUBLE_EQ(s->piarm_margin, kMargin);
  EXPECT_DOUBLE_EQ(s->piarm_reset_cap, kPeriodicCap);
  EXPECT_DOUBLE_EQ(s->piarm_life_floor, loan->piarm_life_floor);
  EXPECT_DOUBLE_EQ(s->piarm_life_cap, loan->piarm_life_cap);
  EXPECT_EQ(s->piarm_ntill_intreset, 1);
  EXPECT_EQ(s->piarm_intreset_freq, 1);
  EXPECT_EQ(s->piarm_next, nullptr);
}

} // namespace
