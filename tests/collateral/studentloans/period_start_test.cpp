// The period start of a student loan on a hand-made work record: what the borrower pays and
// what is deferred in the non-repay statuses (with and without the subsidy, with a minimum
// payment), the capitalisation before a status change, the level payment recast when
// repayment starts, and the income-based share of the payment.
#include <gtest/gtest.h>

#include <cmath>

#include "collateral/calculator/loan_callback.h"
#include "collateral/studentloans/period_start.h"
#include "collateral/studentloans/run_setup.h"
#include "collateral/studentloans/subsidy_payments.h"
#include "symbols/functions/stdvar_eval.h"
#include "stl_loan_fixture.h"

namespace {

struct StudentLoanPeriodStart : StlLoanFixture {
  stl_status_change entry{nullptr, CMO_STL_REPAY, 3};
  void TearDown() override {
    stl->pistl_wstl.status_changes = nullptr;
    StlLoanFixture::TearDown();
  }
  // The loan at the start of loan period p, set up first for its run.
  void start(int32_t p) {
    ASSERT_EQ(d.run([&] {
      if (p == 1) cm_stl_init_wp(deal, &pip, &blk, &w);
      w.fx.w_per = static_cast<int16_t>(p);
      cm_stl_curper_start(deal, &pip, &blk, &w);
    }), 0) << d.msg();
  }
};

// 1000 at 6%: 5.00 of interest a month.
TEST_F(StudentLoanPeriodStart, NonRepayStatuses) {
  struct Case {
    int32_t status, isp, int_defer, prn_defer;
    double pmt, new_accrued, isp_int;
    const char *why;
  } cases[] = {
      {CMO_STL_SCHOOL, 0, 1, 1, 0.0, 5.0, 0.0, "interest deferred: nothing paid"},
      {CMO_STL_SCHOOL, 1, 1, 1, 5.0, 0.0, 5.0, "the subsidy pays the interest"},
      {CMO_STL_FORBEARANCE, 1, 1, 1, 0.0, 5.0, 0.0, "no subsidy in forbearance"},
      {CMO_STL_GRACE, 0, 0, 1, 5.0, 0.0, 0.0, "interest paid by the borrower"},
  };
  for (const Case &c : cases) {
    repaying(1000.0, 6.0, 120);
    stl->pistl_status = c.status;
    stl->pistl_isp = c.isp;
    stl->pistl_int_defer[c.status] = c.int_defer;
    stl->pistl_prn_defer[c.status] = c.prn_defer;
    start(1);
    EXPECT_DOUBLE_EQ(w.fx.w_pmt, c.pmt) << c.why;
    EXPECT_DOUBLE_EQ(w.fx.w_new_accrued_int, c.new_accrued) << c.why;
    EXPECT_DOUBLE_EQ(stl->pistl_wstl.wstl_isp_int, c.isp_int) << c.why;
    EXPECT_DOUBLE_EQ(w.fx.w_bal_plus_accrued, 1000.0 + c.new_accrued) << c.why;
  }
}

// The extra balance (the defaulted amounts a record keeps in its balance) counts with the
// balance in what a payment recast amortises; a record that leaves them out counts none.
TEST_F(StudentLoanPeriodStart, TheExtraBalanceCountsWithTheBalance) {
  for (const uint8_t leave_out : {0, 1}) {
    repaying(1000.0, 6.0, 120);
    stl->pistl_status = CMO_STL_SCHOOL;
    stl->pistl_int_defer[CMO_STL_SCHOOL] = 1;
    stl->pistl_prn_defer[CMO_STL_SCHOOL] = 1;
    w.fx.w_def_bal[0] = 60.0;
    w.fx.w_def_bal[1] = 40.0;
    w.fx.w_def_leave_out = leave_out;
    start(1);
    EXPECT_DOUBLE_EQ(w.fx.w_bal_plus_accrued, 1000.0 + (leave_out ? 0.0 : 100.0) + 5.0)
        << "leave out " << int{leave_out};
  }
}

// The loan callback runs the student-loan set-up at its set-up code and the period start at
// its period-start code: a loan in school with its interest deferred pays nothing and accrues
// the month's interest.
TEST_F(StudentLoanPeriodStart, ThroughTheLoanCallback) {
  repaying(1000.0, 6.0, 120);
  stl->pistl_status = CMO_STL_SCHOOL;
  stl->pistl_int_defer[CMO_STL_SCHOOL] = 1;
  stl->pistl_prn_defer[CMO_STL_SCHOOL] = 1;
  w.fx.w_per = 1;
  ASSERT_EQ(d.run([&] {
    cm_mb_user_1per_fcn(deal, &pip, &blk, 0, nullptr, 0);
    cm_mb_user_1per_fcn(deal, &pip, &blk, 1, nullptr, 0);
  }), 0) << d.msg();
  EXPECT_DOUBLE_EQ(w.fx.w_pmt, 0.0);
  EXPECT_DOUBLE_EQ(w.fx.w_new_accrued_int, 5.0);
}

// 6000 at 6% pays 30 of interest; the minimum payment of 50 takes 20 off the accrued interest.
TEST_F(StudentLoanPeriodStart, MinimumPaymentReducesTheAccruedInterest) {
  repaying(6000.0, 6.0, 120);
  stl->pistl_status = CMO_STL_DEFERRAL;
  stl->pistl_int_defer[CMO_STL_DEFERRAL] = 0;
  stl->pistl_minpmt_amt[CMO_STL_DEFERRAL] = 50.0;
  stl->pistl_accruedint = 100.0;
  start(1);
  EXPECT_DOUBLE_EQ(w.fx.w_pmt, 50.0);
  EXPECT_DOUBLE_EQ(w.fx.w_new_accrued_int, -20.0);
  stl->pistl_accruedint = 5.0;
  start(1);
  EXPECT_DOUBLE_EQ(w.fx.w_new_accrued_int, -5.0) << "never below minus the accrued interest";
}

// In school to period 3, repaying from period 4: the accrued interest is capitalised at the end
// of period 3, and period 4 recasts the level payment.
TEST_F(StudentLoanPeriodStart, CapitalisesBeforeRepaymentAndRecasts) {
  repaying(1000.0, 6.0, 15);
  stl->pistl_status = CMO_STL_SCHOOL;
  stl->pistl_accruedint = 40.0;
  stl->pistl_wstl.status_changes = &entry;
  start(1);
  EXPECT_EQ(w.fx.w_capint, 0.0);
  start(2);
  start(3);
  EXPECT_DOUBLE_EQ(w.fx.w_capint, 40.0 + 5.0) << "the accrued interest and the period's own";
  EXPECT_DOUBLE_EQ(w.fx.w_new_accrued_int, -40.0);
  w.fx.w_accrued_int = 0.0;
  start(4);
  EXPECT_EQ(stl->pistl_wstl.wstl_status, CMO_STL_REPAY);
  EXPECT_EQ(w.fx.w_pi_recast, 1);
  // Twelve payments left: 1000 x 0.005 / (1 - 1.005^-12).
  EXPECT_NEAR(w.fx.w_pmt, 86.0664297, 1e-6);
}

// IN_IBR from period 1 with IBR_PMT_FRAC 0.4: 40% of the level payment saved at IBR start
// (10000 at 6% over the 120 months an IBR payment amortises over); the interest it leaves
// unpaid is deferred, or paid by the subsidy in the first three years.
TEST_F(StudentLoanPeriodStart, IncomeBasedShareOfThePayment) {
  const double level = 10000.0 * 0.005 / (1.0 - std::pow(1.005, -120.0));
  for (int32_t isp : {0, 1}) {
    repaying(10000.0, 6.0, 120);
    stl->pistl_status = CMO_STL_IN_IBR;
    stl->pistl_ibr_pmt_frac = 0.4;
    stl->pistl_isp = isp;
    start(1);
    EXPECT_EQ(w.fx.w_remterm, 301) << "the term reaches past 300 months of IBR";
    EXPECT_NEAR(stl->pistl_wstl.wstl_ibr_base_pmt, level, 1e-9);
    if (isp) {
      EXPECT_DOUBLE_EQ(w.fx.w_pmt, 50.0) << "the borrower pays the interest with the subsidy";
      EXPECT_NEAR(stl->pistl_wstl.wstl_isp_int, 50.0 - 0.4 * level, 1e-9);
      EXPECT_EQ(w.fx.w_new_accrued_int, 0.0);
    } else {
      EXPECT_NEAR(w.fx.w_pmt, 0.4 * level, 1e-9);
      EXPECT_NEAR(w.fx.w_new_accrued_int, 50.0 - 0.4 * level, 1e-9);
    }
  }
}

// STL_PREP_ALL_STATUS 2: a DEFERRAL loan prepays once the shift is over, a FORBEARANCE loan
// does not; a loan switched off has no prepayment type and speed.
TEST_F(StudentLoanPeriodStart, PrepaymentPermissionByStatus) {
  define_stdvar(CMO_STD_STL_PREP_ALL_STATUS, 2.0);
  for (int32_t status : {CMO_STL_DEFERRAL, CMO_STL_FORBEARANCE}) {
    repaying(1000.0, 6.0, 120);
    w.fx.w_prp_type = CMO_PRP_CPR;
    w.fx.w_prp_rate = 6.0;
    stl->pistl_status = status;
    start(1);
    const bool prepays = status == CMO_STL_DEFERRAL;
    EXPECT_EQ(stl->pistl_wstl.wstl_prep_perm, 2);
    EXPECT_EQ(stl->pistl_wstl.wstl_prep_off, prepays ? 0 : 1) << stl_status_list[status];
    EXPECT_EQ(w.fx.w_prp_type, prepays ? CMO_PRP_CPR : CMO_PRP_FCN) << stl_status_list[status];
    EXPECT_EQ(w.fx.w_prp_rate, prepays ? 6.0 : 0.0) << stl_status_list[status];
  }
}

// GUAR_PCT 98 with 97 on interest and 10% of claims rejected by the servicer.
TEST_F(StudentLoanPeriodStart, GuaranteedLossSeverities) {
  define_stdvar(CMO_STD_STL_SERVREJ_RATE, 10.0);
  repaying(1000.0, 6.0, 120);
  stl->pistl_guar_given = 1;
  stl->pistl_guar_prnpct = 98.0;
  stl->pistl_guar_intpct = 97.0;
  start(1);
  EXPECT_DOUBLE_EQ(w.fx.w_severity, 1.0 - 0.98 * 0.9);
  EXPECT_DOUBLE_EQ(w.fx.w_intloss_pct, 1.0 - 0.97 * 0.9);
  EXPECT_EQ(w.fx.w_intloss_on, 1);
}

} // namespace
