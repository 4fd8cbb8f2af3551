// The account holdback record on its own: cleaning of the caller's release fractions, the
// period's holdback and its carry, and the balances of the schedules period by period.
#include "payment/holdbacks/account_holdback.h"

#include <gtest/gtest.h>

#include <vector>

#include "deal/record/test_deal.h"
#include "support/taking_trap.h"

namespace {

// A record made from the caller's vectors (entry 0 of each unused, as the caller passes them).
struct Holdback {
  TestDeal t;
  std::vector<double> hold, release;
  std::unique_ptr<ahbp> r;
  Holdback(int32_t type, std::vector<double> h, std::vector<double> rel, bool no_release = false)
      : hold(std::move(h)), release(std::move(rel)) {
    ocmoahb s{type, static_cast<int32_t>(hold.size()) - 1, hold.data(),
              static_cast<int32_t>(release.size()) - 1, no_release ? nullptr : release.data()};
    r = cm_ahb_from_settings(&t.deal, s);
  }
};

// One period of a named leaf group: release, holdback on the account before the release,
// booking; returns what the account and its losses changed by.
cm_ahb_movement period(ahbp &r, int32_t p, double account) {
  const cm_ahb_movement rel = cm_ahb_release(r, false);
  cm_ahb_period_holdback(r, p, account, account + rel.amount);
  const cm_ahb_movement book = cm_ahb_book_new(r);
  return {rel.amount + book.amount, rel.loss + book.loss};
}

TEST(AccountHoldback, ReleaseFractionsAreCleaned) {
  struct Case {
    std::vector<double> release; // entry 0 unused
    int32_t n_release, loss_lag;
    double unreleased;
    std::vector<double> cleaned; // entries 1..n_release
    const char *why;
  } cases[] = {
      {{0, 0.5, 0.7}, 2, 0, 0.0, {0.5, 0.5}, "the sum is held at 1"},
      {{0, -0.2, 1.4}, 2, 0, 0.0, {0.0, 1.0}, "each fraction is held in 0..1"},
      {{0, 0.3, -1.0, 0.5}, 1, 1, 0.7, {0.3}, "-1.0 ends the list and sets the loss lag"},
      {{0, 0.2, 0.3}, 2, 0, 0.5, {0.2, 0.3}, "the rest is never released"},
  };
  for (const Case &c : cases) {
    Holdback h(0, {0, 0.1}, c.release);
    ASSERT_TRUE(h.r) << c.why;
    EXPECT_EQ(h.r->ahb_n_release, c.n_release) << c.why;
    EXPECT_EQ(h.r->ahb_loss_lag, c.loss_lag) << c.why;
    EXPECT_NEAR(h.r->ahb_unreleased_frac, c.unreleased, 1e-12) << c.why;
    for (int32_t j = 1; j <= c.n_release; ++j)
      EXPECT_NEAR(h.r->ahb_v_release[j], c.cleaned[j - 1], 1e-12) << c.why;
    EXPECT_EQ(h.r->ahb_v_sched_release.size(), static_cast<size_t>(c.n_release + 1)) << c.why;
    // The caller's vector is copied, not cleaned in place.
    EXPECT_EQ(h.release[1], c.release[1]) << c.why;
  }
}

TEST(AccountHoldback, NullHoldbackVectorIsRefused) {
  TestDeal t;
  TakingTrap trap(&t.deal);
  ocmoahb s{0, 1, nullptr, 0, nullptr};
  EXPECT_EQ(cm_ahb_from_settings(&t.deal, s), nullptr);
  EXPECT_TRUE(trap.took("null ocmoahb_v_holdback"));
}

// 10% of an account of 1,000 each period; half released one period later, 30% two periods
// later, 20% written off at once. By hand:
//   p1: hold 100, schedule [-, 50, 30], lost 20: account -100, loss 20
//   p2: release 50; hold 100 of the 1,000 before it: schedule [-, 80, 30]: account -50, loss 20
//   p3: release 80; hold 100: schedule [-, 80, 30]: account -20, loss 20
//   clean-up: empty-all gives the 80 + 30 still scheduled.
TEST(AccountHoldback, BalancesPeriodByPeriod) {
  Holdback h(0, {0, 0.1}, {0, 0.5, 0.3});
  ahbp &r = *h.r;
  struct Step {
    double account_change, loss, sched1, sched2;
  } steps[] = {{-100, 20, 50, 30}, {-50, 20, 80, 30}, {-20, 20, 80, 30}};
  for (int32_t p = 1; p <= 3; ++p) {
    const cm_ahb_movement m = period(r, p, 1000.0);
    const Step &s = steps[p - 1];
    EXPECT_NEAR(m.amount, s.account_change, 1e-9) << "period " << p;
    EXPECT_NEAR(m.loss, s.loss, 1e-9) << "period " << p;
    EXPECT_NEAR(r.ahb_v_sched_release[1], s.sched1, 1e-9) << "period " << p;
    EXPECT_NEAR(r.ahb_v_sched_release[2], s.sched2, 1e-9) << "period " << p;
  }
  EXPECT_NEAR(r.ahb_released, 130.0, 1e-9);
  EXPECT_NEAR(r.ahb_lost, 60.0, 1e-9);
  const cm_ahb_movement all = cm_ahb_release(r, true);
  EXPECT_NEAR(all.amount, 110.0, 1e-9);
  EXPECT_NEAR(r.ahb_v_sched_release[1] + r.ahb_v_sched_release[2], 0.0, 0.0);
  // Everything withheld is either released or written off.
  EXPECT_NEAR(r.ahb_released + r.ahb_lost, 300.0, 1e-9);
}

// Release 0.3 then -1.0: 70% of each holdback is written off one period later.
TEST(AccountHoldback, LossLagWritesOffLater) {
  Holdback h(1, {0, 40.0}, {0, 0.3, -1.0, 0.5});
  ahbp &r = *h.r;
  cm_ahb_movement m = period(r, 1, 1000.0);
  EXPECT_NEAR(m.amount, -40.0, 1e-9);
  EXPECT_NEAR(m.loss, 0.0, 1e-9);
  m = period(r, 2, 1000.0);
  EXPECT_NEAR(m.amount, 12.0 - 40.0, 1e-9);
  EXPECT_NEAR(m.loss, 28.0, 1e-9);
}

TEST(AccountHoldback, WithoutReleasesAllIsLostAtOnce) {
  Holdback h(1, {0, 25.0}, {0}, true);
  const cm_ahb_movement m = period(*h.r, 1, 500.0);
  EXPECT_NEAR(m.amount, -25.0, 1e-12);
  EXPECT_NEAR(m.loss, 25.0, 1e-12);
}

TEST(AccountHoldback, HoldbackAboveTheAccountIsCarried) {
  struct Case {
    int32_t type;
    double h, account, held, carry, ratio;
    const char *why;
  } cases[] = {
      {1, 150.0, 100.0, 100.0, 50.0, 1.0, "only the account is withheld"},
      {1, 150.0, 0.0, 0.0, 150.0, 0.0, "nothing to withhold from: all carried"},
      {1, 150.0, -10.0, 0.0, 150.0, 0.0, "a negative account gives nothing"},
      {1, 20.0, 100.0, 20.0, 0.0, 0.2, "a holdback below the account"},
      {1, -20.0, 100.0, -20.0, 0.0, -0.2, "a negative holdback is not carried"},
      {0, 0.25, 200.0, 50.0, 0.0, 0.25, "a fraction of the account"},
      {7, 0.25, 200.0, 0.0, 0.0, 0.0, "another type withholds nothing"},
  };
  for (const Case &c : cases) {
    Holdback h(c.type, {0, c.h}, {0, 1.0});
    EXPECT_NEAR(cm_ahb_period_holdback(*h.r, 1, c.account, c.account), c.held, 1e-12) << c.why;
    EXPECT_NEAR(h.r->ahb_carry, c.carry, 1e-12) << c.why;
    EXPECT_NEAR(h.r->ahb_ratio, c.ratio, 1e-12) << c.why;
  }
  // The carry comes back on top of the next period's holdback.
  Holdback h(1, {0, 150.0, 10.0}, {0, 1.0});
  cm_ahb_period_holdback(*h.r, 1, 100.0, 100.0);
  EXPECT_NEAR(cm_ahb_period_holdback(*h.r, 2, 100.0, 100.0), 60.0, 1e-12);
}

TEST(AccountHoldback, LastEntryServesLaterPeriods) {
  Holdback h(1, {0, 5.0, 7.0}, {0, 1.0});
  EXPECT_EQ(cm_ahb_period_holdback(*h.r, 2, 100.0, 100.0), 7.0);
  EXPECT_EQ(cm_ahb_period_holdback(*h.r, 9, 100.0, 100.0), 7.0);
}

// A negative holdback is booked at once: nothing is scheduled and its loss is negative.
TEST(AccountHoldback, NegativeHoldbackIsNotScheduled) {
  Holdback h(1, {0, -10.0}, {0, 0.6});
  const cm_ahb_movement m = period(*h.r, 1, 100.0);
  EXPECT_NEAR(m.amount, 10.0, 1e-12);
  EXPECT_NEAR(m.loss, -10.0, 1e-12);
  EXPECT_EQ(h.r->ahb_v_sched_release[1], 0.0);
}

TEST(AccountHoldback, RunStartClearsScheduleButKeepsTotals) {
  Holdback h(1, {0, 150.0}, {0, 0.5});
  period(*h.r, 1, 100.0);
  cm_ahb_init_status(*h.r);
  EXPECT_EQ(h.r->ahb_carry, 0.0);
  EXPECT_EQ(h.r->ahb_v_sched_release[1], 0.0);
  EXPECT_NEAR(h.r->ahb_lost, 50.0, 1e-12);
}

} // namespace
