// Servicer advancing through the period flow: an interest-only loan of 1000
// defaulting 1% a month with severity 40% and recovery after 12 months, whose
// interest on the pipeline the servicer advances; an amortising loan whose
// defaulted scheduled principal is advanced; the balance identity under each
// advancing mode; runs with advancing on but nothing delinquent give the
// numbers of runs without it.
#include "collateral/calculator/advancing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "collateral/calculator/calcflows.h"
#include "collateral/calculator/conversions.h"
#include "loan_fixture.h"

namespace {

using namespace loan_test;

constexpr double kNetM = (kGross - kServ) / 1200;

// A loan with the credit vectors and all ten additional vectors attached.
struct AdvancedLoan : Loan {
  explicit AdvancedLoan(uint8_t frac_mode) {
    for (double **v : {&block.mb_vlossprincipal, &block.mb_vrecovprincipal, &block.mb_vlossinterest,
                       &block.mb_vintshortfall, &block.mb_vservfeeamt, &block.mb_vbalance2})
      *v = vect();
    for (double *&v : block.mb_vaddl) v = vect();
    block.mb_addlvect_mask = 1023;
    block.loss = &block;
    mb_head &h = block.hd;
    h.mb_def_type = CMBS_DEF_MDR;
    h.mb_def_rate = 1.0;
    h.mb_severity = 40.0;
    h.mb_rec_lag = 12;
    h.mb_frac_mode = frac_mode;
    h.mb_frac1 = h.mb_frac2 = 0; // nothing kept back: both advance fractions are 1
  }
  const double *addl(int32_t k) const { return block.mb_vaddl[k]; }
};

// Without advancing the pending liquidations accumulate the interest they lose:
// 13 months of net interest on each default at its liquidation.
TEST(Advancing, InterestLostUntilLiquidation) {
  AdvancedLoan loan(0);
  mb_head &h = loan.block.hd;
  h.mb_balance = h.mb_orig_bal = loan.block.mb_vbalance[0] = 1000.0;
  h.mb_amort_start_age = 9999;
  ASSERT_EQ(cmbs__calcflows_limited(&loan.block, 30, 30), 30);
  const double D1 = 10.0, D2 = 9.9;
  EXPECT_NEAR(loan.addl(CMBS_ADDL_ACCUM_INTLOSS_ONLIQ)[13], 13 * D1 * kNetM, 1e-9);
  EXPECT_NEAR(loan.addl(CMBS_ADDL_ACCUM_INTLOSS_ONLIQ)[14], 13 * D2 * kNetM, 1e-9);
  EXPECT_NEAR(loan.addl(CMBS_ADDL_ADVANCED_INT)[13], 0.0, 1e-12);
}

// The level payment of the fixture loan and its first scheduled principal.
double first_sched_principal() {
  const double g = kGross / 1200;
  const double pmt = kBalance * g / (1 - std::pow(1 + g, -kTerm));
  return pmt - kBalance * g;
}

// The defaulted loans' share of the scheduled principal is advanced: the whole
// schedule is paid, and the advance leaves the liquidation pending at the
// recovery period.
TEST(Advancing, ScheduledPrincipalAdvance) {
  struct Case {
    const char *reason;
    uint8_t frac_mode;
    double sched_paid; // share of the first scheduled principal paid in period 1
  } cases[] = {
      {"no advancing: the defaulted 1% of the schedule is not paid", 0, 0.99},
      {"principal advance 1: the whole schedule is paid", 1, 1.0},
      {"advancing in the default period too", 2, 1.0},
  };
  for (const Case &c : cases) {
    AdvancedLoan loan(c.frac_mode);
    ASSERT_EQ(cmbs__calcflows_limited(&loan.block, 1, 1), 1) << c.reason;
    const mb &b = loan.block;
    const double S1 = first_sched_principal();
    const double adv = c.frac_mode ? 0.01 * S1 : 0.0;
    EXPECT_NEAR(b.mb_vschedprincipal[1], S1 * c.sched_paid, 1e-9) << c.reason;
    EXPECT_NEAR(b.mb_vprincipal[1], S1 * c.sched_paid, 1e-9) << c.reason;
    EXPECT_NEAR(loan.addl(CMBS_ADDL_ADVANCED_PRINC)[1], adv, 1e-9) << c.reason;
    EXPECT_NEAR(b.mb_vlossprincipal[13], 1000.0 - adv, 1e-9) << c.reason << ": pending";
    EXPECT_NEAR(b.mb_vbalance2[1], kBalance - S1 - 1000.0 + 0.01 * S1, 1e-9) << c.reason;
    EXPECT_NEAR(b.mb_vbalance[1], b.mb_vbalance2[1] + 1000.0 - adv, 1e-9)
        << c.reason << ": balance with the pipeline";
  }
}

// A loan that defaults whole in its first period: from then on its balance is all pipeline,
// and the servicer advances what the pipeline would have paid as scheduled principal, that is
// the level schedule's principal of each month, until the liquidation at 13.
TEST(Advancing, ScheduleOfAWhollyDefaultedLoan) {
  AdvancedLoan loan(1);
  loan.block.hd.mb_def_rate = 100.0;
  ASSERT_EQ(cmbs__calcflows_limited(&loan.block, 12, 12), 12);
  const double g = kGross / 1200;
  const double pmt = annuity_pmt(kBalance, g, kTerm);
  double bal = kBalance;
  for (int p = 1; p <= 12; ++p) {
    const double sched = pmt - bal * g;
    EXPECT_NEAR(loan.addl(CMBS_ADDL_ADVANCED_PRINC)[p], sched, 1e-8) << p;
    EXPECT_NEAR(loan.block.mb_vprincipal[p], sched, 1e-8) << p;
    bal -= sched;
  }
  EXPECT_NEAR(loan.block.mb_vlossprincipal[13], bal, 1e-7) << "pending: what was not advanced";
}

// Every period, what leaves the balance vector is the principal paid plus the
// loss of what was liquidated, and the balance vector is the ending balance
// plus the pipeline.
TEST(Advancing, BalanceIdentityEveryPeriod) {
  for (uint8_t frac_mode : {0, 1, 2, 64 | 1}) {
    AdvancedLoan loan(frac_mode);
    loan.block.hd.mb_prp_type = CMBS_PRP_CPR;
    loan.block.hd.mb_prp_rate = 6;
    ASSERT_GT(cmbs__calcflows_limited(&loan.block, kTerm, kTerm), 0) << int(frac_mode);
    const mb &b = loan.block;
    for (int p = 1; p <= kTerm; ++p) {
      const double loss = b.mb_vlossprincipal[p] - b.mb_vrecovprincipal[p];
      EXPECT_NEAR(b.mb_vbalance[p - 1] - b.mb_vbalance[p], b.mb_vprincipal[p] + loss, 1e-7)
          << int(frac_mode) << " " << p;
      EXPECT_GE(b.mb_vbalance[p] - b.mb_vbalance2[p], -1e-9) << p << ": pipeline";
    }
  }
}

// Advancing on with nothing defaulted, or advancing off: the same numbers bit
// for bit.
TEST(Advancing, NothingDelinquentLeavesTheRunUnchanged) {
  Loan plain;
  plain.block.hd.mb_frac_mode = 0;
  plain.block.hd.mb_prp_type = CMBS_PRP_CPR;
  plain.block.hd.mb_prp_rate = 6;
  Loan advanced;
  advanced.block.hd.mb_prp_type = CMBS_PRP_CPR;
  advanced.block.hd.mb_prp_rate = 6;
  ASSERT_EQ(advanced.block.hd.mb_frac_mode, 1);
  ASSERT_EQ(cmbs__calcflows_limited(&plain.block, kTerm, kTerm), kTerm);
  ASSERT_EQ(cmbs__calcflows_limited(&advanced.block, kTerm, kTerm), kTerm);
  for (int p = 1; p <= kTerm; ++p) {
    EXPECT_EQ(plain.block.mb_vinterest[p], advanced.block.mb_vinterest[p]) << p;
    EXPECT_EQ(plain.block.mb_vprincipal[p], advanced.block.mb_vprincipal[p]) << p;
    EXPECT_EQ(plain.block.mb_vbalance[p], advanced.block.mb_vbalance[p]) << p;
  }
}

// Advance fractions by period: fraction vectors of 1 advance everything although the block's
// own fractions keep everything back. The interest and servicing advanced in a period are
// those of the pipeline and the period's default at the gross rate, (X + D) x 6.5% / 12, on an
// interest-only 1000 defaulting 1% a month.
TEST(Advancing, FractionsByPeriod) {
  AdvancedLoan loan(1);
  mb_head &h = loan.block.hd;
  h.mb_balance = h.mb_orig_bal = loan.block.mb_vbalance[0] = 1000.0;
  h.mb_amort_start_age = 9999;
  h.mb_frac1 = h.mb_frac2 = 1.0;
  std::vector<double> all(3, 1.0);
  h.mb_vfrac1 = h.mb_vfrac2 = all.data();
  h.mb_frac_vlen = 2;
  ASSERT_EQ(cmbs__calcflows_limited(&loan.block, 3, 3), 3);
  const double g = kGross / 1200;
  EXPECT_NEAR(loan.addl(CMBS_ADDL_ADVANCED_INT)[1], 10.0 * g, 1e-12);
  EXPECT_NEAR(loan.addl(CMBS_ADDL_ADVANCED_INT)[2], (10.0 + 9.9) * g, 1e-12);
  EXPECT_NEAR(loan.block.mb_vlossinterest[2], 0.0, 1e-12) << "nothing lost";
}

// Pending advances and lost interest left in the recovery window by an earlier run are cleared
// at set-up, like the other pending liquidation amounts.
TEST(Advancing, SetUpClearsPendingAmounts) {
  AdvancedLoan loan(1);
  loan.block.hd.mb_def_rate = 0;
  loan.block.mb_vaddl[CMBS_ADDL_ACCUM_ADVANCE_ONLIQ][5] = 99.0;
  loan.block.mb_vaddl[CMBS_ADDL_ACCUM_INTLOSS_ONLIQ][12] = 99.0;
  ASSERT_EQ(cmbs__calcflows_limited(&loan.block, 20, 20), 20);
  EXPECT_EQ(loan.addl(CMBS_ADDL_ACCUM_ADVANCE_ONLIQ)[5], 0.0);
  EXPECT_EQ(loan.addl(CMBS_ADDL_ACCUM_INTLOSS_ONLIQ)[12], 0.0);
}

} // namespace
