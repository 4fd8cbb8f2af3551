// The period end of a student loan on a hand-made work record and block: the per-unit
// servicing fee set against the engine's by method, the repayment fee, the IBR forgiveness,
// a loan kept alive while its subsidy is owed, a balance reduction that pays the loan off,
// the amounts added into the group and its subset groups, and the balloon and
// negative-amortisation callbacks.
#include <gtest/gtest.h>

#include "collateral/calculator/loan_callback.h"
#include "collateral/studentloans/period_end.h"
#include "deal/runstate/groups.h"
#include "stl_loan_fixture.h"
#include "stl_subset_groups.h"

namespace {

constexpr int32_t kPer = 5;

struct StudentLoanPeriodEnd : StlLoanFixture {
  void SetUp() override {
    StlLoanFixture::SetUp();
    repaying(1000.0, 6.0, 120);
    w.fx.w_per = kPer;
    blk.mb_vbalance[kPer] = 1000.0;
    blk.mb_vinterest[kPer] = 5.0;
    blk.mb_vcashflow[kPer] = 15.0;
    blk.mb_vprincipal[kPer] = 10.0;
  }
  void end() {
    ASSERT_EQ(d.run([&] { cm_stl_curper_end(deal, &pip, &blk, &w); }), 0) << d.msg();
  }
};

TEST_F(StudentLoanPeriodEnd, UnitServicingFeeByMethod) {
  struct Case {
    int32_t method;
    double fee, interest;
    const char *why;
  } cases[] = {
      {0, 5.5, 3.0, "SUM adds the unit fee"},
      {1, 2.0, 6.5, "MIN 2.00 against 3.50 leaves 2.00 and raises interest by 1.50"},
      {2, 3.5, 5.0, "MAX keeps the larger engine fee"},
  };
  for (const Case &c : cases) {
    blk.mb_vservfeeamt[kPer] = 3.5;
    blk.mb_vinterest[kPer] = 5.0;
    stl->pistl_servfee_method = c.method;
    stl->pistl_wstl.wstl_perunit_fee = 2.0;
    end();
    EXPECT_DOUBLE_EQ(blk.mb_vservfeeamt[kPer], c.fee) << c.why;
    EXPECT_DOUBLE_EQ(blk.mb_vinterest[kPer], c.interest) << c.why;
  }
}

TEST_F(StudentLoanPeriodEnd, RepaymentFeeWhenRepaymentStarts) {
  stl->pistl_status = CMO_STL_SCHOOL;
  stl->pistl_repayment_fee = 1.0;
  stl->pistl_wstl.wstl_repay_per = kPer;
  end();
  EXPECT_DOUBLE_EQ(stl->pistl_wstl.wstl_repayfee_amt, 10.0);
  EXPECT_DOUBLE_EQ(w.fx.w_balance, 1010.0);
  EXPECT_DOUBLE_EQ(blk.mb_vbalance[kPer], 1010.0);
  EXPECT_DOUBLE_EQ(blk.mb_vinterest[kPer], 15.0);
  EXPECT_DOUBLE_EQ(blk.mb_vprincipal[kPer], 0.0);
  EXPECT_DOUBLE_EQ(g->run.GP_vstl[5][kPer], 10.0) << "REPAYMENT_FEE of the group";
}

TEST_F(StudentLoanPeriodEnd, IbrBalanceForgivenAfter300Months) {
  stl->pistl_wstl.wstl_status = CMO_STL_IN_IBR;
  stl->pistl_wstl.wstl_ibr_start = kPer - 300;
  w.fx.w_stl_accrued_int = 30.0;
  end();
  EXPECT_DOUBLE_EQ(blk.mb_vprincipal[kPer], 1010.0) << "the balance paid as principal";
  EXPECT_DOUBLE_EQ(blk.mb_vinterest[kPer], 35.0) << "the accrued interest paid as interest";
  EXPECT_DOUBLE_EQ(blk.mb_vcashflow[kPer], 1045.0);
  EXPECT_EQ(blk.mb_vbalance[kPer], 0.0);
  EXPECT_EQ(w.fx.w_balance, 0.0);
  EXPECT_EQ(w.fx.w_unit_factor, 0.0);
  EXPECT_EQ(stl->pistl_wstl.wstl_accrued_end, 0.0);
}

TEST_F(StudentLoanPeriodEnd, KeptAliveWhileSubsidyIsOwed) {
  w.fx.w_balance = 0.0;
  w.fx.w_remterm = kPer;
  stl->pistl_isp = 1;
  stl->pistl_wstl.wstl_isp_accrued = 5.0;
  stl->pistl_wstl.wstl_isp_nmon_to_pay = 10;
  end();
  EXPECT_EQ(w.fx.w_balance, 1e-10);
  EXPECT_EQ(w.fx.w_remterm, kPer + 1);
  stl->pistl_wstl.wstl_isp_accrued = 0.0;
  w.fx.w_balance = 0.0;
  end();
  EXPECT_EQ(w.fx.w_balance, 0.0) << "nothing owed: the loan may end";
}

TEST_F(StudentLoanPeriodEnd, BalanceReductionPaysTheLoanOff) {
  stl->pistl_wstl.wstl_balred_accum = 1200.0;
  end();
  EXPECT_EQ(blk.mb_vbalance[kPer], 0.0);
  EXPECT_EQ(w.fx.w_balance, 0.0);
  EXPECT_DOUBLE_EQ(blk.mb_vprincipal[kPer], 10.0 - 200.0) << "the reduction beyond the balance";
  EXPECT_EQ(stl->pistl_wstl.wstl_balred_accum, 0.0);
}

TEST_F(StudentLoanPeriodEnd, AmountsIntoTheGroup) {
  stl->pistl_units_exact = 3.0;
  w.fx.w_unit_factor = 0.5;
  w.fx.w_stl_accrued_int = 20.0;
  w.fx.w_new_accrued_int = 4.0;
  stl->pistl_wstl.wstl_deferint = 4.0;
  stl->pistl_wstl.wstl_status = CMO_STL_REPAY; // the status the period start found
  end();
  const group_run &r = g->run;
  EXPECT_DOUBLE_EQ(r.GP_vstl[0][kPer], 24.0) << "ACCUM_DEFERINT: the accrued interest with the period's";
  EXPECT_DOUBLE_EQ(r.GP_vstl[7][kPer], 1.5) << "N_UNITS";
  EXPECT_DOUBLE_EQ(r.GP_vstl[8][kPer], 4.0) << "DEFERINT";
  EXPECT_DOUBLE_EQ(r.GP_vstl_pairs[CMO_STL_REPAY][0][kPer], 1000.0) << "the REPAY balance";
  EXPECT_DOUBLE_EQ(r.GP_vstl_pairs[CMO_STL_REPAY][1][kPer], 24.0);
}

// The group and its per-status vectors take nothing after the group's last period or from a
// run of the loan without group totals; up to the last period they take the period's amounts.
TEST_F(StudentLoanPeriodEnd, GroupSkipRules) {
  struct Case {
    int32_t last_per, run_kind;
    bool adds;
    const char *why;
  } cases[] = {
      {0, 0, true, "no last period"},
      {kPer, 0, true, "the last period itself"},
      {kPer - 1, 0, false, "beyond the group's last period"},
      {0, 2, false, "a run kind without group totals"},
      {0, 1, true, "another run kind"},
  };
  stl->pistl_wstl.wstl_status = CMO_STL_REPAY;
  for (const Case &c : cases) {
    const group_run &r = g->run;
    r.GP_vstl[8][kPer] = r.GP_vstl_pairs[CMO_STL_REPAY][0][kPer] = 0.0;
    g->gp_stl_per = c.last_per;
    area.wad_run_kind = c.run_kind;
    stl->pistl_wstl.wstl_deferint = 4.0;
    end();
    EXPECT_DOUBLE_EQ(r.GP_vstl[8][kPer], c.adds ? 4.0 : 0.0) << c.why;
    EXPECT_DOUBLE_EQ(r.GP_vstl_pairs[CMO_STL_REPAY][0][kPer], c.adds ? 1000.0 : 0.0) << c.why;
  }
}

// ACCUM_DEFERINT 24, N_UNITS 1.5 and DEFERINT 4 (a flow): a plain group in both periods takes
// all, one the loan leaves only the flows, one it joins only the two stocks; the band-1 strip
// 0.4 of all.
TEST_F(StudentLoanPeriodEnd, AmountsIntoTheSubsetGroups) {
  StlSubsetGroups subsets;
  subsets.list(*this, pip);
  stl->pistl_units_exact = 3.0;
  w.fx.w_unit_factor = 0.5;
  w.fx.w_stl_accrued_int = 24.0;
  stl->pistl_wstl.wstl_deferint = 4.0;
  end();
  struct Case {
    int32_t no;
    double accum, units, deferint;
    const char *why;
  } cases[] = {
      {2, 24.0, 1.5, 4.0, "in both periods"},
      {3, 0.0, 0.0, 4.0, "leaving: the flows"},
      {4, 24.0, 1.5, 0.0, "joining: the stocks"},
      {5, 9.6, 0.6, 1.6, "the strip's band fraction 0.4"},
  };
  for (const Case &c : cases) {
    const group_run &r = cm_resolve_groupno(deal, c.no)->run;
    EXPECT_DOUBLE_EQ(r.GP_vstl[0][kPer], c.accum) << c.why;
    EXPECT_DOUBLE_EQ(r.GP_vstl[7][kPer], c.units) << c.why;
    EXPECT_DOUBLE_EQ(r.GP_vstl[8][kPer], c.deferint) << c.why;
  }
  EXPECT_EQ(cm_pip_subset_list(&pip)->sl_groupnos[0], kPer) << "memberships valid for the period";
}

// 1000 opening, 100 scheduled, 90 prepaid: 0.9 of the balance after scheduled principal
// survives.
TEST_F(StudentLoanPeriodEnd, BalloonAndNegativeAmortisationCallbacks) {
  area.wad_prevbal = 1000.0;
  area.wad_sched_princ = 100.0;
  area.wad_prep_amt = 90.0;
  wstl &s = stl->pistl_wstl;
  s.wstl_balred_accum = 50.0;
  cm_stl_curper_balloonext_test(deal, &pip, &blk, &w, 0.2);
  EXPECT_DOUBLE_EQ(w.fx.w_survfrac, 0.9);
  EXPECT_DOUBLE_EQ(s.wstl_balred_balloon, 50.0 * 0.9 * 0.8);
  w.fx.w_capint = 10.0;
  s.wstl_capint = 10.0;
  cm_stl_curper_deffer_negam_cap_adj(deal, &pip, &blk, &w);
  EXPECT_DOUBLE_EQ(w.fx.w_capint, 9.0);
  EXPECT_DOUBLE_EQ(s.wstl_capint, 9.0);
}

// The same callbacks through the loan callback's codes: the balloon test (code 6) of a run
// without extensions keeps the whole balloon, the cap adjustment is code 30.
TEST_F(StudentLoanPeriodEnd, CallbacksThroughTheLoanCallback) {
  area.wad_prevbal = 1000.0;
  area.wad_sched_princ = 100.0;
  area.wad_prep_amt = 90.0;
  wstl &s = stl->pistl_wstl;
  s.wstl_balred_accum = 50.0;
  w.fx.w_capint = 10.0;
  s.wstl_capint = 10.0;
  double share = 0.2;
  ASSERT_EQ(d.run([&] {
    cm_mb_user_1per_fcn(deal, &pip, &blk, 6, &share, 0);
    cm_mb_user_1per_fcn(deal, &pip, &blk, 30, nullptr, 0);
  }), 0) << d.msg();
  EXPECT_DOUBLE_EQ(share, 0.0) << "nothing extends";
  EXPECT_DOUBLE_EQ(s.wstl_balred_balloon, 50.0 * 0.9);
  EXPECT_DOUBLE_EQ(w.fx.w_capint, 9.0);
  EXPECT_DOUBLE_EQ(s.wstl_capint, 9.0);
}

// A subsidised loan in school: the subsidy earns the period's interest and servicing fee,
// which leave the borrower's interest and cash flow, and accrues to its pay month.
TEST_F(StudentLoanPeriodEnd, SubsidyEarnedInSchool) {
  stl->pistl_isp = 1;
  stl->pistl_isp_pay_period = 3;
  stl->pistl_wstl.wstl_status = CMO_STL_SCHOOL;
  stl->pistl_wstl.wstl_isp_nmon_to_pay = 2;
  blk.mb_vservfeeamt[kPer] = 0.5;
  end();
  const wstl &s = stl->pistl_wstl;
  EXPECT_DOUBLE_EQ(s.wstl_isp_new, 5.5);
  EXPECT_DOUBLE_EQ(s.wstl_isp_accrued, 5.5) << "not paid before its pay month";
  EXPECT_DOUBLE_EQ(blk.mb_vinterest[kPer], -0.5);
  EXPECT_DOUBLE_EQ(blk.mb_vcashflow[kPer], 15.0 - 5.5);
  EXPECT_EQ(s.wstl_isp_nmon_to_pay, 1);
}

// CONS_FEE 1.2% a year on 1000 with 100 accrued is 1.10 a month; a lag of 2 pays it two
// periods later.
TEST_F(StudentLoanPeriodEnd, ConsolidationFeeThroughItsLag) {
  stl->pistl_cons_fee = 1.2;
  w.fx.w_stl_accrued_int = 100.0;
  stl->pistl_wstl.wstl_consfee_lag_n = 2;
  const double expect[] = {0.0, 0.0, 1.1, 1.1};
  for (double fee : expect) {
    blk.mb_vinterest[kPer] = 5.0;
    end();
    EXPECT_NEAR(stl->pistl_wstl.wstl_consfee_amt, fee, 1e-12);
    EXPECT_NEAR(blk.mb_vinterest[kPer], 5.0 - fee, 1e-12);
  }
}

} // namespace
