// The amortisation schedule of a representative pool: the sum of its members' level-pay
// principal by month at 30/360, worked out here in closed form; members with balloons give only
// their payments; a balloon member ahead of a shorter plain one does not let the plain one write
// past the schedule; and the test for pools whose amortisation a schedule can capture.
#include "collateral/clustering/amort_sched.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>

#include "collateral/clustering/cluster_build.h"
#include "collateral/clustering/cluster_pools.h"
#include "collateral/clustering/pool_deal_fixture.h"
#include "deal/items/pool_cluster.h"
#include "deal/items/pool_side_records.h"
#include "util/deal_daycount.h"

namespace {

constexpr double kRate = 6.0 * 30.0 / 36000.0; // 6% gross at 30/360: 0.005 a month

// The level payment of `b` over `n` months, and its principal in month k: (payment - b r)
// (1 + r)^(k - 1).
double level_payment(double b, int n) { return b * kRate / (1.0 - std::pow(1.0 + kRate, -n)); }
double principal(double b, int n, int k) {
  return k > n ? 0.0 : (level_payment(b, n) - b * kRate) * std::pow(1.0 + kRate, k - 1);
}

struct SchedDeal : PoolDeal {
  void SetUp() override {
    PoolDeal::SetUp();
    deal->cluster->cluster_with_amort_sched = 1;
  }
  pool *add_loan(const char *name, double balance, int32_t remterm) {
    return add({name, 1, balance, 1.0, 5.5, 0.5, 360, remterm, 360 - remterm, 100.0, 100.0});
  }
  pool *cluster() {
    EXPECT_EQ(d.run([&] { cm_cluster_pools(deal); }), 0) << d.msg();
    EXPECT_NE(deal->run.pools, nullptr);
    EXPECT_EQ(deal->run.pools ? deal->run.pools->pi_next : nullptr, nullptr) << "one cluster";
    return deal->run.pools;
  }
};

TEST_F(SchedDeal, TheScheduleIsTheSumOfTheMembersLevelPayPrincipal) {
  add_loan("L360", 100000.0, 360);
  add_loan("L240", 50000.0, 240);
  pool *rep = cluster();
  ASSERT_NE(rep->pi_clusterp, nullptr);
  const pi_cluster &c = *rep->pi_clusterp;
  ASSERT_EQ(c.picl_sched_len, 360);
  ASSERT_GE(c.picl_sched.size(), 361u);
  for (int k : {1, 2, 120, 239, 240, 241, 359, 360}) {
    const double expected = principal(100000.0, 360, k) + principal(50000.0, 240, k);
    EXPECT_NEAR(c.picl_sched[static_cast<size_t>(k)], expected, 1e-6) << "month " << k;
  }
  double total = 0.0;
  for (int k = 1; k <= 360; ++k) total += c.picl_sched[static_cast<size_t>(k)];
  EXPECT_NEAR(total, 150000.0, 1e-6) << "the schedule retires both balances";
  EXPECT_EQ(rep->pi_remterm, 360);
  EXPECT_EQ(c.picl_members, nullptr) << "without cluster details the members are released";
}

// A representative with a balloon takes the summed payments of its balloon members instead of a
// schedule. Its plain member, scheduled after the balloon member raised the length to 60 months,
// writes 30 months of principal: the schedule grows to what is written.
TEST_F(SchedDeal, MembersWithBalloonsGiveTheirPaymentsOnly) {
  pool *rep = make({"REP", 1, 140000.0, 1.0, 5.5, 0.5, 360, 300, 60, 100.0, 100.0});
  rep->pi_balloon = 120;
  pool *plain = make({"SHORT", 1, 40000.0, 1.0, 5.5, 0.5, 360, 30, 330, 100.0, 100.0});
  pool *balloon = make({"BAL", 1, 100000.0, 1.0, 5.5, 0.5, 360, 300, 60, 100.0, 100.0});
  balloon->pi_balloon = 120; // 60 months to the balloon
  ASSERT_EQ(d.run([&] {
    cm_cluster_addto_pi_cluster(deal, rep, plain);
    cm_cluster_addto_pi_cluster(deal, rep, balloon); // newest first: scheduled first
    cm_calc_picluster_amort_sched(deal, rep);
  }), 0) << d.msg();
  EXPECT_EQ(rep->pi_clusterp->picl_sched_len, 0);
  EXPECT_TRUE(rep->pi_clusterp->picl_sched.empty());
  EXPECT_NEAR(rep->pi_curpmt, level_payment(100000.0, 300), 1e-9);
  cm_free_pip(deal, rep);
}

// A member's schedule by the day count of its servicing record, from a collateral pay date of
// period 0 in January 2024 (a leap year) over 24 months: the expected principal is worked out
// here month by month with the calendar's own month lengths (std::chrono), the payment being the
// level payment at 30/360 for the actual-day methods and at the method's rate for 30/365.
TEST_F(PoolDeal, MembersAreScheduledByTheirDayCounts) {
  using namespace std::chrono;
  struct Case {
    const char *method;
    uint8_t code;
    std::vector<int32_t> vector; // of a VECTOR record, with its last index the last entry's
    double denom, leap_denom;    // per-day denominators; 0: 30-day months at `denom`
    bool no_leap_day;
  };
  const Case cases[] = {
      {"no day count: 30/360", 255, {}, 36000.0, 0.0, false},
      {"ACTUAL360", DC_ACTUAL360, {}, 36000.0, 36000.0, false},
      {"ACTUAL365", DC_ACTUAL365, {}, 36500.0, 36500.0, false},
      {"ACTUALACTUAL: 366 days in 2024", DC_ACTUALACTUAL, {}, 36500.0, 36600.0, false},
      {"30365", DC_30365, {}, 36500.0, 0.0, false},
      {"ACTUALCY360: February has 28 days", DC_ACTUALCY360, {}, 36000.0, 36000.0, true},
      {"ACTUALCY365", DC_ACTUALCY365, {}, 36500.0, 36500.0, true},
      {"VECTOR: its last method", DC_VECTOR, {DC_30360, DC_30360, DC_ACTUAL365}, 36500.0,
       36500.0, false},
      {"VECTOR of one entry: its first method", DC_VECTOR, {DC_ACTUAL360}, 36000.0, 36000.0,
       false},
  };
  constexpr double kGross = 6.0, kBalance = 100000.0;
  constexpr int32_t kTerm = 24;
  deal->clock.coll_base_paydate = 20240125;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.method);
    pool *p = make({"P", 1, kBalance, 1.0, 5.5, 0.5, 360, kTerm, 360 - kTerm, 100.0, 100.0});
    if (c.code != 255) {
      auto dc = std::make_unique<daycount>();
      dc->method = c.code;
      dc->vector = c.vector;
      dc->last = c.vector.empty() ? 0 : static_cast<int32_t>(c.vector.size()) - 1;
      ASSERT_EQ(d.run([&] { cm_malloc_piservp(deal, p)->cmpiserv_daycount = std::move(dc); }), 0);
    }
    std::vector<double> vec;
    int32_t len = -1;
    ASSERT_EQ(d.run([&] { len = cm_schedp_calc(deal, p, 0, vec); }), 0) << d.msg();
    ASSERT_EQ(len, kTerm);
    ASSERT_GE(vec.size(), static_cast<size_t>(kTerm) + 1);

    const bool by_days = c.leap_denom > 0.0;
    const double level_rate = kGross * 30.0 / (by_days ? 36000.0 : c.denom);
    const double payment = kBalance * level_rate / (1.0 - std::pow(1.0 + level_rate, -kTerm));
    double b = kBalance;
    year_month ym = 2024y / January;
    for (int32_t m = 1; m <= kTerm; ++m, ym += months(1)) {
      const bool leap = ym.year().is_leap();
      unsigned days = static_cast<unsigned>((ym.year() / ym.month() / std::chrono::last).day());
      if (c.no_leap_day && days == 29) days = 28;
      const double rate = by_days ? kGross / (leap ? c.leap_denom : c.denom) * days
                                  : kGross * 30.0 / c.denom;
      const double principal = payment - b * rate;
      b -= principal;
      const double expected = principal + (m == kTerm ? b : 0.0);
      EXPECT_NEAR(vec[static_cast<size_t>(m)], expected, 1e-7) << "month " << m;
    }
    cm_free_pip(deal, p);
  }
}

// A deal of independent groups run for a partial list of groups (an update file PARTIAL FOR
// group 1) pays a pool of another group off at once in month 1; a pool of a listed group, of
// group 0, or of a deal that keeps its independent groups amortises over its term.
TEST_F(PoolDeal, PoolsOutsideAPartialRunOfIndependentGroupsPayOffInMonthOne) {
  const struct {
    const char *what;
    int32_t groupno;
    uint8_t independent, keep;
    int32_t len;
  } cases[] = {
      {"a group outside the list", 2, 1, 0, 1},
      {"a group in the list", 1, 1, 0, 24},
      {"group 0", 0, 1, 0, 24},
      {"groups that are not independent", 2, 0, 0, 24},
      {"independent groups kept", 2, 1, 1, 24},
  };
  deal->hdr.cdu.partial = 1;
  deal->hdr.cdu.n_partial_groups = 1;
  deal->hdr.cdu.partial_groups[0] = 1;
  ASSERT_NE(deal->alteropt, nullptr);
  OCMOMISC_ALTEROPT &opts = *deal->alteropt;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    deal->grp.has_independent_groups = c.independent;
    opts.alto_keep_independent_groups = c.keep;
    pool *p = make({"P", c.groupno, 50000.0, 1.0, 5.5, 0.5, 360, 24, 336, 100.0, 100.0});
    std::vector<double> vec;
    int32_t len = -1;
    ASSERT_EQ(d.run([&] { len = cm_schedp_calc(deal, p, 0, vec); }), 0) << d.msg();
    EXPECT_EQ(len, c.len);
    ASSERT_GE(vec.size(), static_cast<size_t>(c.len) + 1);
    EXPECT_NEAR(vec[1], c.len == 1 ? 50000.0 : principal(50000.0, 24, 1), 1e-6);
    cm_free_pip(deal, p);
  }
}

TEST_F(PoolDeal, OnlyPlainLevelPayOrInterestFirstPoolsCanBeScheduled) {
  struct Case {
    const char *reason;
    uint8_t amort_type;
    int32_t noamort, balloon;
    double curpmt;
    int expected;
  } cases[] = {
      {"level pay", 0, 0, 0, 0.0, 1},
      {"level pay with a payment and a balloon", 0, 0, 120, 500.0, 0},
      {"interest first without interest-only months", 2, 0, 0, 0.0, 1},
      {"interest first with interest-only months", 2, 12, 0, 0.0, 0},
      {"another amortisation type", 3, 0, 0, 0.0, 0},
  };
  pool *p = add({"P", 1, 1000.0, 1.0, 5.5, 0.5, 360, 300, 60, 100.0, 100.0});
  for (const Case &c : cases) {
    p->pi_amort_type = c.amort_type;
    p->pi_noamort_mos = c.noamort;
    p->pi_balloon = c.balloon;
    p->pi_curpmt = c.curpmt;
    EXPECT_EQ(cm_amort_sched_ok(deal, p), c.expected) << c.reason;
  }
}

} // namespace
