// Deferred interest in the one-period cash flow, against figures worked out here from the
// period's beginning balance B, its interest B x r and its payment: interest deferred before
// the repayment start, instalments of the deferred balance after it, the hold period, a
// deferred balance that bears interest, the deferred balance prepaying with the loan and paid
// off at maturity, interest a loan-level model defers (kind 1), and a carried fee balance
// paid with prepayments.
#include "collateral/calculator/period_flow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "collateral/calculator/calcflows.h"
#include "collateral/calculator/conversions.h"
#include "collateral/calculator/loan_callback.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"
#include "loan_fixture.h"

namespace {

using namespace loan_test;

constexpr double kRate = kGross / 1200; // gross monthly rate
constexpr double kServRate = kServ / 1200;

// A loan with deferred-interest terms of kind 2 and its two deferred-interest vectors.
struct DeferLoan : Loan {
  explicit DeferLoan(int32_t method, int32_t start_age, int32_t hold, int32_t accrue,
                     double deferred) {
    block.mb_vdeferint = vect();
    block.mb_vdeferbal = vect();
    mb_deferint_terms &d = block.hd.mb_deferint;
    d.di_kind = 2;
    d.di_method = method;
    d.di_start_age = start_age;
    d.di_hold_per = hold;
    d.di_accrue = accrue;
    d.di_bal = deferred;
  }
  const mb_work_fixed &fx() const { return work.fx; }
};

// Payment and scheduled principal of the first period as the set-up left them.
struct FirstPeriod {
  double pmt, Ip, S0;
};
FirstPeriod first_period(DeferLoan &loan) {
  EXPECT_EQ(cmbs_calcflow_one_per(&loan.block), CMBS_PER_OK);
  const double pmt = loan.fx().w_pmt;
  return {pmt, kBalance * kRate, pmt - kBalance * kRate};
}

TEST(DeferredInterest, BeforeTheRepaymentStartTheInterestIsDeferred) {
  // Method 2, no hold period, nothing deferred yet: the whole interest is deferred and the
  // payment goes to principal.
  DeferLoan loan(2, 12, 0, 0, 0.0);
  const FirstPeriod f = first_period(loan);
  const mb &b = loan.block;
  EXPECT_NEAR(b.mb_vschedprincipal[1], f.S0 + f.Ip, 1e-9);
  EXPECT_NEAR(b.mb_vinterest[1], -kBalance * kServRate, 1e-9) << "no interest, less servicing";
  EXPECT_NEAR(b.mb_vdeferint[1], f.Ip, 1e-9);
  EXPECT_NEAR(b.mb_vdeferbal[1], f.Ip, 1e-9);
  EXPECT_NEAR(b.mb_vbalance[1], kBalance - f.pmt, 1e-9);
  EXPECT_NEAR(b.mb_vcashflow[1], b.mb_vinterest[1] + b.mb_vprincipal[1], 1e-12);
}

TEST(DeferredInterest, InstalmentsAfterTheRepaymentStart) {
  // 3,600 deferred, repaid in even instalments over the 360 payments left: 10 a month, taken
  // out of the scheduled principal and paid as interest.
  DeferLoan loan(2, 0, 0, 0, 3600.0);
  const FirstPeriod f = first_period(loan);
  const mb &b = loan.block;
  EXPECT_NEAR(b.mb_vschedprincipal[1], f.S0 - 10.0, 1e-9);
  EXPECT_NEAR(b.mb_vinterest[1], f.Ip + 10.0 - kBalance * kServRate, 1e-9);
  EXPECT_NEAR(b.mb_vdeferbal[1], 3590.0, 1e-9);
  EXPECT_NEAR(b.mb_vdeferint[1], -10.0, 1e-9) << "the period repaid 10 of the deferred amount";
}

TEST(DeferredInterest, NothingStaysDeferredBeforeTheHoldPeriod) {
  DeferLoan loan(2, 12, 6, 0, 0.0);
  const FirstPeriod f = first_period(loan);
  const mb &b = loan.block;
  EXPECT_NEAR(b.mb_vschedprincipal[1], f.S0, 1e-9);
  EXPECT_NEAR(b.mb_vinterest[1], f.Ip - kBalance * kServRate, 1e-9);
  EXPECT_NEAR(b.mb_vdeferbal[1], 0.0, 1e-12);
  EXPECT_NEAR(b.mb_vdeferint[1], 0.0, 1e-12);
}

TEST(DeferredInterest, AnInterestBearingDeferredBalanceIsRepaidInFull) {
  // 50 deferred at the gross rate, repaid at once (no instalment method): the period pays
  // the 50 and its month of interest out of the scheduled principal.
  DeferLoan loan(0, 0, 0, 1, 50.0);
  const FirstPeriod f = first_period(loan);
  const mb &b = loan.block;
  const double owed = 50.0 * (1 + kRate);
  EXPECT_NEAR(b.mb_vschedprincipal[1], f.S0 - owed, 1e-9);
  EXPECT_NEAR(b.mb_vinterest[1], f.Ip + owed - kBalance * kServRate, 1e-9);
  EXPECT_NEAR(b.mb_vdeferbal[1], 0.0, 1e-12);
}

TEST(DeferredInterest, PrepaysWithTheLoanAndIsPaidOffAtMaturity) {
  // 1,000 deferred, repayment starting at period 6 by schedule fractions of 0 (nothing
  // repaid by instalment), CPR 6 over a 12-month loan: each period the deferred balance
  // prepays with the loan's monthly rate, paid in cash only from period 7 on; what is left is
  // paid at maturity.
  DeferLoan loan(3, 6, 0, 0, 1000.0);
  std::vector<double> zero(20, 0.0);
  mb_head &h = loan.block.hd;
  h.mb_deferint.di_vsched = zero.data();
  h.mb_deferint.di_nsched = 20;
  h.mb_orig_term = 12;
  h.mb_prp_type = CMBS_PRP_CPR;
  h.mb_prp_rate = 6;
  ASSERT_EQ(cmbs__calcflows_limited(&loan.block, 12, 13), 12);
  const mb &b = loan.block;
  const double smm = smm_of_cpr(6);
  double deferred = 1000.0;
  for (int p = 1; p <= 12; ++p) {
    // Before the start the period's interest is deferred (then repaid by the 0 fraction),
    // after it the scheduled principal repays deferred interest first (0 instalments).
    const double B = p == 1 ? kBalance : b.mb_vbalance[p - 1];
    if (p <= 6) deferred += B * kRate;
    const double prepaid = deferred * smm;
    deferred -= prepaid;
    double cash = p > 6 ? prepaid : 0.0;
    if (p == 12) cash += deferred, deferred = 0;
    const double paid_interest = p <= 6 ? 0.0 : B * kRate;
    EXPECT_NEAR(b.mb_vdeferbal[p], deferred, 1e-7) << p;
    EXPECT_NEAR(b.mb_vinterest[p], paid_interest - B * kServRate + cash, 1e-7) << p;
  }
  EXPECT_EQ(b.mb_vbalance[12], 0.0);
}

// Kind 1: a loan-level model defers 2 of every period's interest (at the period start).
int32_t defer_two(cmop, pool *, mb *block, int32_t code, double *, int32_t) {
  if (code == CMBS_CB_PER_START) block->mb_workp->fx.w_deferint_per[0] = 2.0;
  return 0;
}

TEST(DeferredInterest, KindOneDefersWhatTheModelSaysAndPaysItAsPrincipal) {
  Loan loan;
  mb_head &h = loan.block.hd;
  h.mb_deferint.di_kind = 1;
  h.mb_orig_term = 12;
  h.mb_user_1per_fcn = defer_two;
  ASSERT_EQ(cmbs__calcflows_limited(&loan.block, 12, 13), 12);
  const mb &b = loan.block;
  for (int p = 1; p <= 12; ++p) {
    const double B = p == 1 ? kBalance : b.mb_vbalance[p - 1];
    EXPECT_NEAR(b.mb_vinterest[p], B * (kRate - kServRate) - 2.0, 1e-8) << p;
  }
  // Twelve deferrals of 2 come back with the last payment, as principal.
  const double B12 = b.mb_vbalance[11];
  EXPECT_NEAR(b.mb_vprincipal[12], B12 + 24.0, 1e-8);
  EXPECT_NEAR(b.mb_vcashflow[12], b.mb_vinterest[12] + b.mb_vprincipal[12], 1e-12);
}

// A fee balance of 1,000 carried with the loan from the set-up; the model counts code 30.
struct FeeModel {
  int fee_calls = 0;
};
FeeModel fee_model;
int32_t carry_fee(cmop, pool *, mb *block, int32_t code, double *, int32_t) {
  if (code == CMBS_CB_SETUP) block->mb_workp->fx.w_fee_bal = 1000.0;
  if (code == CMBS_CB_FEE_BAL) ++fee_model.fee_calls;
  return 0;
}

TEST(DeferredInterest, ACarriedFeeBalanceIsPaidWithPrepaymentsInItsShare) {
  fee_model = {};
  Loan loan;
  mb_head &h = loan.block.hd;
  h.mb_orig_term = 12;
  h.mb_prp_type = CMBS_PRP_CPR;
  h.mb_prp_rate = 6;
  h.mb_user_1per_fcn = carry_fee;
  ASSERT_EQ(cmbs_calcflow_one_per(&loan.block), CMBS_PER_OK);
  ASSERT_EQ(cmbs_calcflow_one_per(&loan.block), CMBS_PER_OK);
  const double smm = smm_of_cpr(6);
  const mb &b = loan.block;
  const double pmt1 = annuity_pmt(kBalance, kRate, 12);
  const double S1 = pmt1 - kBalance * kRate;
  const double P1 = (kBalance - S1) * smm;
  EXPECT_NEAR(b.mb_vinterest[1], kBalance * (kRate - kServRate) - 1000.0 * smm, 1e-8);
  EXPECT_NEAR(b.mb_vprincipal[1], S1 + P1 + 1000.0 * smm, 1e-8);
  EXPECT_NEAR(b.mb_vbalance[1], kBalance - S1 - P1, 1e-8) << "the fee is no loan balance";
  EXPECT_NEAR(loan.work.fx.w_fee_bal, 1000.0 * (1 - smm) * (1 - smm), 1e-8)
      << "each prepayment pays the share of what is left";
  EXPECT_EQ(fee_model.fee_calls, 2);
}

// A student-loan model that defers the whole interest of periods 1 and 2 and, in period 3,
// capitalises what it deferred so far with that period's own: its new accrued interest then
// takes the accrued interest back out (minus the two deferrals). Code 30 is counted.
int32_t stl_defer_calls = 0;
int32_t stl_defer(cmop, pool *, mb *block, int32_t code, double *, int32_t) {
  mb_work_fixed &f = block->mb_workp->fx;
  if (code == CMBS_CB_FEE_BAL) ++stl_defer_calls;
  if (code != CMBS_CB_PER_START) return 0;
  const double I = f.w_balance * f.w_gross_mrate;
  f.w_pmt = 0.0;
  f.w_new_accrued_int = I;
  f.w_capint = 0.0;
  if (f.w_per == 3) {
    f.w_capint = 3 * I;
    f.w_new_accrued_int = -2 * I;
  }
  return 0;
}

// The deferred interest is neither cash nor balance: the balance stays while the model defers,
// the cash interest is what the servicing fee takes, and the capitalised interest joins the
// balance at the end of its period; with prepayments the capitalised amount prepays in its
// share and code 30 is raised.
TEST(DeferredInterest, AStudentLoanModelDefersAndCapitalises) {
  struct Case {
    double cpr;
    int32_t fee_calls;
  } cases[] = {{0.0, 0}, {6.0, 1}};
  for (const Case &c : cases) {
    stl_defer_calls = 0;
    Loan loan;
    mb_head &h = loan.block.hd;
    h.mb_orig_term = 120;
    h.mb_prp_type = CMBS_PRP_CPR;
    h.mb_prp_rate = c.cpr;
    h.mb_user_1per_fcn = stl_defer;
    const double smm = c.cpr > 0 ? smm_of_cpr(c.cpr) : 0.0;
    const mb &b = loan.block;
    double B = kBalance;
    for (int32_t p = 1; p <= 3; ++p) {
      ASSERT_EQ(cmbs_calcflow_one_per(&loan.block), CMBS_PER_OK);
      const double I = B * kRate, E = B + (p == 3 ? 3 * I : 0.0);
      EXPECT_NEAR(b.mb_vinterest[p], -B * kServRate, 1e-8) << "cpr " << c.cpr << " p " << p;
      EXPECT_NEAR(b.mb_vprincipal[p], E * smm, 1e-8) << "cpr " << c.cpr << " p " << p;
      EXPECT_NEAR(b.mb_vbalance[p], E * (1 - smm), 1e-8) << "cpr " << c.cpr << " p " << p;
      B = E * (1 - smm);
    }
    EXPECT_EQ(stl_defer_calls, c.fee_calls) << "cpr " << c.cpr;
    EXPECT_NEAR(loan.work.fx.w_unit_factor, std::pow(1 - smm, 3), 1e-12)
        << "the units outstanding follow the prepaid share";
  }
}

TEST(DeferredInterest, RefusedCombinations) {
  struct Case {
    const char *name;
    int32_t kind;
    uint8_t def_type;
    int16_t pay_freq;
  };
  const Case cases[] = {
      {"an unknown kind", 3, 0, 12},
      {"a defaulting loan", 2, CMBS_DEF_CDR, 12},
      {"a quarterly loan", 2, 0, 4},
  };
  for (const Case &c : cases) {
    DeferLoan loan(2, 0, 0, 0, 0.0);
    loan.block.mb_vlossprincipal = loan.vect();
    loan.block.mb_vrecovprincipal = loan.vect();
    loan.block.hd.mb_deferint.di_kind = c.kind;
    loan.block.hd.mb_def_type = c.def_type;
    loan.block.hd.mb_def_rate = 1;
    loan.block.hd.mb_pay_freq = c.pay_freq;
    EXPECT_EQ(cmbs_calcflow_one_per(&loan.block), CMBS_PER_REFUSED) << c.name;
  }
}

} // namespace
