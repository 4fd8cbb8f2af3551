// The whole-business period end through the per-period loan callback: a shop let on a chain of
// leases, with a formula income booked as principal, an expense taken from the interest and one
// that the deal pays, its current value as balance and its liquidation at the term.
#include "collateral/loanmodels/wb_period_end.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "collateral/loanmodels/wb_asset_fixture.h"

namespace {

constexpr int16_t kTerm = 8;

// The shop: rent 100 to period 3, a void month, a new lease at 5 for 2 months at 120, a void
// month, then the same lease again from 8; income 7 as principal and 5 as interest; expenses
// of 10 (the asset's) and 4 (the deal's); CURVAL 900 at an amount scale of 0.5; LIQVAL 0.25 of
// a balance of 1000 at the term.
struct Shop : WbDeal {
  piwb_expense *by_deal = nullptr;
  Shop() {
    lease_income({{0, 3, 1, 0, 100, nullptr}, {2, 0, 1, 0, 0, "120"}});
    income(CMO_WB_INCOME_FORMULA, "7", true);
    income(CMO_WB_INCOME_FORMULA, "5", false);
    expense("10", 0);
    by_deal = &expense("4", CMO_WB_PAY_BY_DEAL);
    wb->curval = expr("900");
    wb->liqval = expr("0.25");
    f().w_remterm = kTerm;
    f().w_pmt_scale = 0.5;
    m().wad_prevbal = 1000;
  }
};

TEST(WholeBusinessPeriodEnd, ShopOverItsTerm) {
  Shop d;
  ASSERT_EQ(d.call(USER_1PER_FCN_INIT, 0), 0) << d.msg();
  const double rent[kTerm + 1] = {0, 100, 100, 100, 0, 120, 120, 0, 120};
  for (int16_t p = 1; p <= kTerm; ++p) {
    // What the engine computed for the period is replaced.
    d.interest[p] = d.principal[p] = d.sched[p] = d.loss[p] = d.recovered[p] = 33;
    ASSERT_EQ(d.call(USER_1PER_FCN_CURPER_END, p), 0) << d.msg();
    const double interest = rent[p] + 5 - 10;
    const bool at_term = p == kTerm;
    const double principal = 7 + (at_term ? 1000 * 0.25 : 0);
    EXPECT_DOUBLE_EQ(d.interest[p], interest) << "period " << p;
    EXPECT_DOUBLE_EQ(d.principal[p], principal) << "period " << p;
    EXPECT_DOUBLE_EQ(d.cash[p], interest + principal) << "period " << p;
    EXPECT_DOUBLE_EQ(d.optimal[p], interest) << "period " << p;
    EXPECT_EQ(d.sched[p], 0) << "period " << p;
    EXPECT_DOUBLE_EQ(d.balance[p], at_term ? 0 : 450) << "period " << p;
    EXPECT_DOUBLE_EQ(d.balance2[p], d.balance[p]) << "period " << p;
    EXPECT_DOUBLE_EQ(d.loss[p], at_term ? 1000 : 0) << "period " << p;
    EXPECT_DOUBLE_EQ(d.recovered[p], at_term ? 250 : 0) << "period " << p;
    EXPECT_DOUBLE_EQ(d.by_deal->amount, 4) << "the deal's expense is kept, not taken";
  }
  EXPECT_EQ(d.f().w_balance, 0);
  EXPECT_DOUBLE_EQ(d.wb->incomes->amount, 120);
}

// Without CURVAL the engine's balance stands while the asset runs; without LIQVAL the whole
// balance is recovered at the term.
TEST(WholeBusinessPeriodEnd, WithoutValueFormulas) {
  WbDeal d;
  d.income(CMO_WB_INCOME_FORMULA, "5", false);
  d.f().w_remterm = 2;
  d.f().w_balance = 800;
  d.m().wad_prevbal = 600;
  ASSERT_EQ(d.call(USER_1PER_FCN_INIT, 0), 0) << d.msg();
  d.balance[1] = 800;
  ASSERT_EQ(d.call(USER_1PER_FCN_CURPER_END, 1), 0) << d.msg();
  EXPECT_EQ(d.balance[1], 800);
  EXPECT_EQ(d.balance2[1], 800);
  EXPECT_EQ(d.cash[1], 5);
  ASSERT_EQ(d.call(USER_1PER_FCN_CURPER_END, 2), 0) << d.msg();
  EXPECT_EQ(d.loss[2], 600);
  EXPECT_EQ(d.recovered[2], 600);
  EXPECT_EQ(d.principal[2], 600);
  EXPECT_EQ(d.cash[2], 605);
  EXPECT_EQ(d.balance[2], 0);
}

} // namespace
