// Payment of the interest subsidy of a student loan: the pay months of ISP_PAY_PERIOD counted
// from ISP_TO_NEXT_PAY, the payment lag of STL_ISP_LAG with the subsidy still pending in it, the
// payment added to the period's interest and cash flow, and the haircut variable of the loan's
// group. Also the lag pipeline the subsidy, the allowance and the fee share.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collateral/studentloans/subsidy_payments.h"
#include "deal/items/definevar.h"
#include "deal/items/pools.h"
#include "deal/items/symvar_table.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/runstate/run_fixture.h"

namespace {

constexpr int32_t kPeriods = 12;

struct SubsidyLoan {
  pool pip{};
  pistl stl{};
  wstl rec;
  std::vector<double> interest = std::vector<double>(kPeriods + 1, 0.0);
  std::vector<double> cashflow = std::vector<double>(kPeriods + 1, 0.0);
  mb blk{};
  SubsidyLoan(int32_t pay_period, int32_t to_next, int32_t lag) {
    pip.pi_groupno = 1;
    stl.pistl_isp = 1;
    stl.pistl_isp_pay_period = pay_period;
    rec.wstl_isp_nmon_to_pay = to_next;
    rec.wstl_isp_lag_n = lag;
    blk.mb_vinterest = interest.data();
    blk.mb_vcashflow = cashflow.data();
  }
  // Accrues 10 of subsidy in each period and pays; the payments by period.
  std::vector<double> run(cmop deal, std::vector<double> *pending = nullptr) {
    std::vector<double> paid;
    for (int32_t p = 1; p <= kPeriods; ++p) {
      rec.wstl_isp_accrued += 10.0;
      cm_stl_process_isp_pmt(deal, &pip, stl, rec, &blk, p);
      paid.push_back(rec.wstl_isp_pmt);
      if (pending) pending->push_back(rec.wstl_isp_pending);
    }
    return paid;
  }
};

struct StudentLoanSubsidy : RunFixture {};

TEST_F(StudentLoanSubsidy, QuarterlyPaymentsAndTheirLag) {
  SubsidyLoan quarterly(3, 1, 0);
  std::vector<double> paid;
  ASSERT_EQ(d.run([&] { paid = quarterly.run(deal); }), 0) << d.msg();
  EXPECT_EQ(paid, (std::vector<double>{10, 0, 0, 30, 0, 0, 30, 0, 0, 30, 0, 0}))
      << "paid in periods 1, 4, 7, 10: the accrual of the quarter";
  for (int32_t p = 1; p <= kPeriods; ++p) {
    EXPECT_EQ(quarterly.interest[p], paid[p - 1]) << "period " << p;
    EXPECT_EQ(quarterly.cashflow[p], paid[p - 1]) << "period " << p;
  }
  SubsidyLoan lagged(3, 1, 2);
  std::vector<double> pending;
  ASSERT_EQ(d.run([&] { paid = lagged.run(deal, &pending); }), 0) << d.msg();
  EXPECT_EQ(paid, (std::vector<double>{0, 0, 10, 0, 0, 30, 0, 0, 30, 0, 0, 30}))
      << "each payment two periods later";
  EXPECT_EQ(pending, (std::vector<double>{10, 10, 0, 30, 30, 0, 30, 30, 0, 30, 30, 0}));
}

// A countdown given as 0 pays in the first period and from then on every pay period, rather
// than never.
TEST_F(StudentLoanSubsidy, CountdownGivenAsZero) {
  SubsidyLoan loan(2, 0, 0);
  std::vector<double> paid;
  ASSERT_EQ(d.run([&] { paid = loan.run(deal); }), 0) << d.msg();
  EXPECT_EQ(paid, (std::vector<double>{10, 0, 20, 0, 20, 0, 20, 0, 20, 0, 20, 0}));
}

// The haircut is the deal's STL_ISP_HAIRCUT_PCT variable of the loan's group, else of group 0,
// evaluated for the loan; none defined leaves the payment whole.
TEST_F(StudentLoanSubsidy, HaircutOfTheLoansGroupElseGroupZero) {
  struct Case {
    int32_t group_of_first;   // group of the 25% variable
    bool second;              // a 40% variable of group 0 follows it in the list
    double paid;
    const char *reason;
  } cases[] = {
      {1, true, 7.5, "the loan's own group comes first"},
      {2, true, 6.0, "another group's variable is passed over for group 0"},
      {0, false, 7.5, "group 0 alone"},
      {2, false, 10.0, "no variable for the loan: no haircut"},
  };
  for (const Case &c : cases) {
    definevar first{}, second{};
    const double pct[] = {25.0, 40.0};
    definevar *vars[] = {&first, &second};
    for (int k = 0; k < 2; ++k) {
      definevar &v = *vars[k];
      v.kind = CMO_DEFVAR_CONSTANT;
      v.value = pct[k];
      v.std_type = CMO_STD_STL_ISP_HAIRCUT_PCT;
      v.std_override = 1;
      v.symvar_slot = cm_addnew_symvar(deal, k == 0 ? "#HAIRCUT1" : "#HAIRCUT2", 0.0);
      cm_symvar_entry(deal, v.symvar_slot)->sv_definevar = &v;
    }
    first.group = c.group_of_first;
    if (c.second) first.next_std = &second;
    deal->cmo_standardvars = &first;
    SubsidyLoan loan(1, 1, 0);
    loan.rec.wstl_isp_accrued = 10.0;
    EXPECT_EQ(d.run([&] { cm_stl_process_isp_pmt(deal, &loan.pip, loan.stl, loan.rec, &loan.blk, 1); }), 0)
        << d.msg();
    EXPECT_DOUBLE_EQ(loan.rec.wstl_isp_pmt, c.paid) << c.reason;
    EXPECT_DOUBLE_EQ(loan.interest[1], c.paid) << c.reason;
    deal->cmo_standardvars = nullptr;
    for (definevar *v : vars) cm_symvar_entry(deal, v->symvar_slot)->sv_definevar = nullptr;
  }
}

TEST(StudentLoanLagPipe, AmountsComeOutAfterTheLag) {
  stl_lag_pipe pipe{};
  double pending = 0.0;
  const double in[] = {5, -3, 0, 7, 0, 0};
  const double out[] = {0, 0, 0, 5, -3, 0};
  const double left[] = {5, 8, 8, 10, 7, 7}; // magnitudes still in the pipe
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(cm_stl_lag_step(pipe, 3, in[k], &pending, true), out[k]) << "step " << k;
    EXPECT_EQ(pending, left[k]) << "step " << k;
  }
  stl_lag_pipe signed_pipe{};
  cm_stl_lag_step(signed_pipe, 2, 4.0, nullptr, false);
  cm_stl_lag_step(signed_pipe, 2, -1.0, &pending, false);
  EXPECT_EQ(pending, 3.0) << "without magnitudes a rebate offsets";
}

} // namespace
