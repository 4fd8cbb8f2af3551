// The saved schedule of a re-securitised pool: where the adder puts each child period in monthly
// and quarterly pools (the schedule growing zero-filled, its counts equal), and how the closing
// step treats a tiny or a real balance left, a lost final principal, and principal that ends
// before interest. The pool is L1 of the fixture deal RUNDEAL with its terms set by each case.
#include "collateral/run/saved_child_sched.h"

#include <vector>

#include "collateral/run/rundeal_fixture.h"
#include "deal/items/pool_side_records.h"

namespace {

using namespace rundeal;

struct SavedSchedule : DealRun {
  pool *p = nullptr;
  void SetUp() override {
    DealRun::SetUp();
    p = pools[0];
    p->pi_remterm = 10;
  }
  // The pool's servicing record, made when it has none.
  void pay_per_year(int32_t n) {
    cm_malloc_piservp(deal, p);
    p->pi_cmpiservp->cmpiserv_pmts_per_year = n;
  }
  cmo_saved_child_sched filled(const std::vector<double> &principal,
                               const std::vector<double> &interest) {
    cmo_saved_child_sched sched;
    for (size_t t = 1; t < principal.size(); ++t)
      cm_add_saved_child_sched_1per(deal, p, sched, static_cast<int32_t>(t), principal[t], interest[t]);
    return sched;
  }
};

// Child period t carries principal t and interest 10 t; the expected index of each period is
// worked out from the pool's payment months (remaining term 10).
TEST_F(SavedSchedule, EachChildPeriodLandsOnItsPoolPaymentPeriod) {
  const struct {
    int32_t per_year;
    std::vector<int32_t> periods, index;
  } cases[] = {
      {12, {1, 2, 3}, {1, 2, 3}},
      {4, {1, 2, 3, 4}, {1, 4, 4, 4}},        // shifts 0, 2, 1, 0
      {4, {5, 8, 10}, {7, 10, 10}},           // shifts 2, 2, 0
      {4, {11, 12}, {10, 10}},                // past the term: shifts -1 and -2
      {2, {1, 4, 5}, {4, 4, 10}},             // six months a payment: shifts 3, 0, 5
  };
  for (const auto &c : cases) {
    pay_per_year(c.per_year);
    cmo_saved_child_sched sched;
    std::vector<double> want_p(13, 0.0), want_i(13, 0.0);
    int32_t last = 0;
    for (size_t j = 0; j < c.periods.size(); ++j) {
      const int32_t t = c.periods[j];
      cm_add_saved_child_sched_1per(deal, p, sched, t, t, 10.0 * t);
      want_p[c.index[j]] += t;
      want_i[c.index[j]] += 10.0 * t;
      last = std::max(last, c.index[j]);
    }
    EXPECT_EQ(sched.count, last) << c.per_year;
    EXPECT_EQ(sched.count2, sched.count);
    ASSERT_GT(static_cast<int32_t>(sched.principal.size()), last);
    for (int32_t k = 1; k <= last; ++k) {
      EXPECT_EQ(sched.principal[k], want_p[k]) << c.per_year << " index " << k;
      EXPECT_EQ(sched.interest[k], want_i[k]) << c.per_year << " index " << k;
    }
  }
}

// A long schedule grows past any first room, every new entry starting at zero.
TEST_F(SavedSchedule, GrowsZeroFilled) {
  cmo_saved_child_sched sched;
  cm_add_saved_child_sched_1per(deal, p, sched, 1, 1.0, 2.0);
  cm_add_saved_child_sched_1per(deal, p, sched, 2000, 3.0, 4.0);
  EXPECT_EQ(sched.count, 2000);
  EXPECT_EQ(sched.count2, 2000);
  EXPECT_EQ(sched.principal[1], 1.0);
  EXPECT_EQ(sched.interest[1], 2.0);
  EXPECT_EQ(sched.principal[1999], 0.0);
  EXPECT_EQ(sched.interest[1000], 0.0);
  EXPECT_EQ(sched.principal[2000], 3.0);
  EXPECT_EQ(sched.interest[2000], 4.0);
}

// The closing step on a monthly pool whose child ran 3 periods.
TEST_F(SavedSchedule, ClosingTheSchedule) {
  const struct {
    const char *name;
    std::vector<double> principal, interest;
    double last_balance, last_principal;
    std::vector<double> want; // principal entries 1.. after closing
  } cases[] = {
      {"tiny balance left: added", {0, 100, 50, 20}, {0, 5, 5, 5}, 0.0003, 20, {100, 50, 20.0003}},
      {"real balance left: nothing", {0, 100, 50, 20}, {0, 5, 5, 5}, 0.2, 20, {100, 50, 20}},
      {"paid off, last entry short: topped up", {0, 100, 50, 0.5}, {0, 5, 5, 5}, 0.0, 2.0,
       {100, 50, 2.0}},
      {"paid off, last entry whole: kept", {0, 100, 50, 20}, {0, 5, 5, 5}, 0.0, 20, {100, 50, 20}},
      {"nothing paid: the last principal at the last period", {0, 0, 0, 0}, {0, 0, 0, 0}, 0.0, 5.0,
       {0, 0, 5.0}},
      {"principal before interest ends: a cent moved", {0, 100, 50, 0}, {0, 5, 5, 5}, 0.2, 0,
       {100, 49.99, 0.01}},
  };
  for (const auto &c : cases) {
    cmo_saved_child_sched sched = filled(c.principal, c.interest);
    EXPECT_EQ(cm_setup_saved_child_schedules(deal, p, sched, nullptr, 3, 0, c.last_balance,
                                             c.last_principal),
              3)
        << c.name << ": finish 0 only counts";
    EXPECT_EQ(cm_setup_saved_child_schedules(deal, p, sched, nullptr, 3, 1, c.last_balance,
                                             c.last_principal),
              3)
        << c.name;
    for (size_t k = 0; k < c.want.size(); ++k)
      EXPECT_NEAR(sched.principal[k + 1], c.want[k], 1e-12) << c.name << " index " << k + 1;
  }
}

} // namespace
