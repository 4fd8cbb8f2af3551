// The rates of a student loan's period: the change of the benefit rate reduction reported
// once, the balance reduction earned at its payment count, the gross rate's index reset
// (capped, forced at the first period, refused without an index), the reduction floored at a
// zero rate, the shift periods, and the special allowance with and without rebates.
#include <gtest/gtest.h>

#include "clock/index_setup.h"
#include "collateral/studentloans/period_rates.h"
#include "stl_loan_fixture.h"

namespace {

// Checks the rate, reduction and special allowance calculations of a student loan one call at a
// time, on a loan record filled by hand. The index value in this line is shared state: a test sets
// it, and the callback installed in the deal's clock returns it whatever index or date is asked
// for. Calls go through the fixture's run wrapper, whose zero result means the calculation
// finished. Several tests call twice on purpose, since the loan's work record carries totals from
// one call to the next.
double g_index = 0.0;
double fixed_index(cmop, int32_t, const char *, const char *, blkp, int32_t) { return g_index; }

struct StudentLoanRates : StlLoanFixture {
  cmo_index_services index{nullptr, &fixed_index};
  cmobpp program;
  void SetUp() override {
    StlLoanFixture::SetUp();
    deal->clock.idx_services = &index;
    deal->curdate = 20250115;
  }
  // The deal and the loan hold plain pointers to members of this fixture, so both are cleared
  // before the base class tears down. The program list keeps its size and only its slots become
  // null.
  void TearDown() override {
    deal->clock.idx_services = nullptr;
    stl->pistl_bpp->programs.assign(stl->pistl_bpp->programs.size(), nullptr);
    StlLoanFixture::TearDown();
  }
  // Puts one program in slot 0 with a fraction of 1.0, so its whole amount counts. The slot points
  // at the fixture's own object, so a later change to the amount is seen by the next call.
  void name_program(int32_t kind, double amount, int32_t count) {
    program.name = "P1";
    program.stl = 1;
    program.kind = kind;
    program.amount = amount;
    program.start_month = count;
    stl->pistl_bpp->programs[0] = &program;
    stl->pistl_bpp->fracs[0] = 1.0;
  }
  // Returns the change in the rate reduction and passes the balance reduction out through the
  // pointer. A run that stops early leaves the change at 0.0, which is why the run's result is
  // checked here too.
  double reduction(int32_t npaid, double *balred) {
    int32_t on_rate = 0, on_bal = 0, mode = 0;
    double change = 0.0;
    EXPECT_EQ(d.run([&] {
      change = cm_stl_calc_ratered_balred_amt(deal, &pip, *stl, 1, npaid, &on_rate, &on_bal, &mode,
                                              balred);
    }), 0) << d.msg();
    return change;
  }
};

TEST_F(StudentLoanRates, RateReductionChangeIsReportedOnce) {
  name_program(CMO_BP_RATE_REDUCTION, 0.25, 12);
  double balred = 0.0;
  EXPECT_EQ(reduction(11, &balred), 0.0) << "not earned before its payment count";
  EXPECT_DOUBLE_EQ(reduction(12, &balred), 0.25);
  // Same program, larger amount: the total already recorded is 0.25, so the next call reports 0.50
  // - 0.25 and the total becomes 0.50.
  program.amount = 0.50;
  EXPECT_DOUBLE_EQ(reduction(13, &balred), 0.25) << "the growth from 0.25 to 0.50";
  EXPECT_EQ(reduction(14, &balred), 0.0) << "unchanged next period";
  EXPECT_DOUBLE_EQ(stl->pistl_wstl.wstl_ratered_total, 0.50);
}

TEST_F(StudentLoanRates, BalanceReductionOnlyAtItsPaymentCount) {
  name_program(CMO_BP_BALANCE_REDUCTION, 5.0, 24);
  double balred = 0.0;
  reduction(24, &balred);
  EXPECT_DOUBLE_EQ(balred, 0.05);
  // The variable still holds 0.05 from the call before, so the zero expected below proves that the
  // call writes it even when nothing is earned.
  reduction(25, &balred);
  EXPECT_EQ(balred, 0.0) << "earned once, at the count itself";
}

TEST_F(StudentLoanRates, ProgramWithoutAmountStopsTheRun) {
  name_program(CMO_BP_RATE_REDUCTION, 0.0, 0);
  int32_t on_rate = 0, on_bal = 0, mode = 0;
  double balred = 0.0;
  EXPECT_NE(d.run([&] {
    cm_stl_calc_ratered_balred_amt(deal, &pip, *stl, 1, 3, &on_rate, &on_bal, &mode, &balred);
  }), 0);
  EXPECT_NE(d.msg().find("The amount of benefit program P1 is not supported yet"), std::string::npos)
      << d.msg();
}

TEST_F(StudentLoanRates, GrossRateResets) {
  struct Case {
    int32_t per, reset_per, force, indextype;
    double index, rate, indexval;
    int32_t set;
    const char *why;
  } cases[] = {
      {3, 1, 0, 0, 4.1, 6.8, 4.1, 1, "countdown ends: index 4.1 + margin 3.0 capped at 6.8"},
      {3, 1, 0, 0, 2.5, 5.5, 2.5, 1, "below the cap"},
      {1, 5, 99, 0, 2.0, 5.0, 2.0, 1, "FORCE_RESET_AT_REPAY 99 resets in period 1"},
      {3, 5, 0, 0, 2.0, 6.0, 3.0, 0, "countdown running: no reset"},
      {3, 1, 0, -1, 2.0, 6.0, 3.0, 0, "no index for the status: no reset"},
  };
  for (const Case &c : cases) {
    repaying(1000.0, 6.0, 120);
    w.fx.w_per = static_cast<int16_t>(c.per);
    w.fx.w_rate_reset_int = 12;
    w.fx.w_rate_reset_per = static_cast<int16_t>(c.reset_per);
    stl->pistl_force_reset = c.force;
    stl->pistl_indextype[CMO_STL_REPAY] = c.indextype;
    stl->pistl_margin[CMO_STL_REPAY] = 3.0;
    stl->pistl_ratecap[CMO_STL_REPAY] = 6.8;
    // A stored index that differs from each value the callback returns: 3.0 surviving the call
    // shows that no reset took place.
    stl->pistl_wstl.wstl_indexval = 3.0;
    g_index = c.index;
    // Starts at a value the table never expects, so a call that did not assign it cannot pass.
    int32_t set = -1;
    ASSERT_EQ(d.run([&] {
      set = cm_stl_set_gross_rate(deal, &pip, &w, *stl, CMO_STL_REPAY, c.per, 1, 0, 0.0);
    }), 0) << d.msg();
    EXPECT_EQ(set, c.set) << c.why;
    EXPECT_DOUBLE_EQ(w.fx.w_gross_rate, c.rate) << c.why;
    EXPECT_DOUBLE_EQ(w.fx.w_gross_mrate, c.set ? c.rate / 1200.0 : 6.0 / 1200.0) << c.why;
    EXPECT_DOUBLE_EQ(stl->pistl_wstl.wstl_indexval, c.indexval) << c.why;
  }
}

TEST_F(StudentLoanRates, ReductionNeverTakesTheRateBelowZero) {
  repaying(1000.0, 5.0, 120);
  w.fx.w_per = 3;
  stl->pistl_indextype[CMO_STL_REPAY] = -1;
  // The last argument asks for 9.0 off a rate of 5.0. With no index the rate stays at 5.0
  // beforehand, so the reduction recorded must stop at 5.0.
  ASSERT_EQ(d.run([&] { cm_stl_set_gross_rate(deal, &pip, &w, *stl, CMO_STL_REPAY, 3, 1, 0, 9.0); }), 0)
      << d.msg();
  EXPECT_EQ(w.fx.w_gross_rate, 0.0);
  EXPECT_DOUBLE_EQ(stl->pistl_wstl.wstl_ratered, 5.0) << "only what the rate had is taken";
  EXPECT_EQ(w.fx.w_gross_mrate, 0.0);
}

TEST_F(StudentLoanRates, ShiftPeriodsEarnNoNetRate) {
  repaying(1000.0, 6.0, 120);
  // A servicing rate that is neither zero nor the loan's own rate, so the check in period 2 can
  // tell servicing only from no interest at all.
  w.fx.w_serv_mrate = 0.5 / 1200.0;
  stl->pistl_wstl.wstl_shift = 3;
  stl->pistl_indextype[CMO_STL_REPAY] = -1;
  int32_t set = -1;
  w.fx.w_per = 2;
  ASSERT_EQ(d.run([&] { set = cm_stl_set_gross_rate(deal, &pip, &w, *stl, CMO_STL_REPAY, 2, 0, 0, 0.0); }), 0);
  EXPECT_EQ(set, 0);
  EXPECT_EQ(w.fx.w_gross_mrate, w.fx.w_serv_mrate) << "the periodic rate only covers servicing";
  w.fx.w_per = 4;
  ASSERT_EQ(d.run([&] { set = cm_stl_set_gross_rate(deal, &pip, &w, *stl, CMO_STL_REPAY, 4, 0, 0, 0.0); }), 0);
  EXPECT_EQ(set, 1) << "the first period after the shift sets the rate anew";
  EXPECT_DOUBLE_EQ(w.fx.w_gross_mrate, 6.0 / 1200.0);
}

TEST_F(StudentLoanRates, SpecialAllowanceAndRebates) {
  struct Case {
    double margin;
    int32_t rebate, status;
    double accrued, sap;
    const char *why;
  } cases[] = {
      {2.0, 0, CMO_STL_REPAY, 0.0, 0.0, "rate -0.3: no allowance"},
      {2.0, 1, CMO_STL_REPAY, 0.0, -0.25, "rate -0.3 with SAP_REBATE: a rebate"},
      {3.5, 0, CMO_STL_REPAY, 120.0, 1.0, "rate 1.2 on 1000"},
      {3.5, 0, CMO_STL_IN_IBR, 120.0, 1.12, "IN_IBR also earns on the accrued interest"},
  };
  // With the index type at -1 the allowance rate is the margin less the loan's 2.3. A margin of
  // 3.5 gives 1.2, and 1000 x 1.2 / 1200 = 1.0; adding 120 accrued makes it 1120 x 0.001 = 1.12. A
  // margin of 2.0 gives -0.3, or -0.25 for the month, which counts only with the rebate flag.
  for (const Case &c : cases) {
    repaying(1000.0, 2.3, 120);
    w.fx.w_stl_accrued_int = c.accrued;
    stl->pistl_sap_indextype[c.status] = -1;
    stl->pistl_sap_margin[c.status] = c.margin;
    stl->pistl_sap_rebate = c.rebate;
    double sap = 0.0;
    ASSERT_EQ(d.run([&] { sap = cm_stl_calc_sap(deal, &pip, &blk, &w, *stl, c.status, 3); }), 0)
        << d.msg();
    EXPECT_NEAR(sap, c.sap, 1e-12) << c.why;
  }
}

} // namespace
