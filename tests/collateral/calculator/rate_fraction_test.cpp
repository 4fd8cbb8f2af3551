// The rate fraction a loan-level model gives by callback: its interest on the beginning
// balance is capitalised, the capitalised amount leaves the balance in proportion with the
// principal paid and whatever is left of it joins the last payment; defaults move their share
// into its defaulted part. Figures worked out here from a 12-month level loan at 6.5% and a
// model rate of 0.1% a month.
#include "collateral/calculator/period_flow.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "collateral/calculator/calcflows.h"
#include "collateral/calculator/conversions.h"
#include "collateral/calculator/loan_callback.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"
#include "loan_fixture.h"

namespace {

using namespace loan_test;

constexpr double kRate = kGross / 1200;
constexpr double kModelRate = 0.001;

int rate_frac_calls = 0;
int32_t rate_fraction_model(cmop, pool *, mb *block, int32_t code, double *, int32_t) {
  mb_work_fixed &f = block->mb_workp->fx;
  if (code == CMBS_CB_SETUP) f.w_rate_frac_on = 1;
  if (code == CMBS_CB_RATE_FRAC) {
    ++rate_frac_calls;
    f.w_rate_frac_amt = kModelRate;
  }
  return 0;
}

struct RateFractionLoan : Loan {
  RateFractionLoan() {
    block.mb_vratefrac_bal = vect();
    block.mb_vratefrac_prin = vect();
    block.mb_vratefrac_int = vect();
    block.hd.mb_orig_term = 12;
    block.hd.mb_user_1per_fcn = rate_fraction_model;
  }
};

TEST(RateFraction, CapitalisedAndPaidBackWithThePrincipal) {
  rate_frac_calls = 0;
  RateFractionLoan loan;
  ASSERT_EQ(cmbs__calcflows_limited(&loan.block, 12, 13), 12);
  const mb &b = loan.block;
  const double pmt = annuity_pmt(kBalance, kRate, 12); // level: the payment does not move
  double B = kBalance, tracked = 0;
  for (int p = 1; p <= 12; ++p) {
    const double rf = B * kModelRate;
    double S = pmt - B * kRate;
    double end = B - S + rf;
    tracked += rf;
    double share = tracked * std::min(S / (B + rf), 1.0);
    tracked -= share;
    if (p == 12) { // the maturity pays what is left, the capitalised rest with it
      S += end;
      end = 0;
      share += tracked;
      tracked = 0;
    }
    EXPECT_NEAR(b.mb_vratefrac_int[p], rf, 1e-9) << p;
    EXPECT_NEAR(b.mb_vprincipal[p], S, 1e-8) << p;
    EXPECT_NEAR(b.mb_vinterest[p], B * (kGross - kServ) / 1200, 1e-8) << p << ": not paid";
    EXPECT_NEAR(b.mb_vratefrac_prin[p], share, 1e-9) << p;
    EXPECT_NEAR(b.mb_vratefrac_bal[p], tracked, 1e-9) << p;
    EXPECT_NEAR(b.mb_vbalance[p], end, 1e-8) << p;
    B = end;
  }
  EXPECT_EQ(rate_frac_calls, 12);
}

// Defaults take the defaulted loans' share of the capitalised amount into its defaulted part
// and earn no rate-fraction interest; the defaulted part leaves with the liquidations of the
// pipeline. The PIK payment and amount vectors carry the period's share and interest. Walked
// period by period from the block's own default, liquidation and principal figures at 1% MDR
// with liquidation 3 months after the default.
TEST(RateFraction, DefaultsMoveTheirShareIntoTheDefaultedPart) {
  RateFractionLoan loan;
  mb &b = loan.block;
  for (double **v : {&b.mb_vlossprincipal, &b.mb_vrecovprincipal, &b.mb_vdefaultamt,
                     &b.mb_vbalance2, &b.mb_vratefrac_def, &b.mb_vpikcurpmt, &b.mb_vpikcuramt,
                     &b.mb_vservfeeamt, &b.mb_vlossinterest})
    *v = loan.vect();
  b.loss = &b;
  b.hd.mb_def_type = CMBS_DEF_MDR;
  b.hd.mb_def_rate = 1.0;
  b.hd.mb_severity = 0.4;
  b.hd.mb_rec_lag = 3;
  ASSERT_EQ(cmbs__calcflows_limited(&b, 12, 13), 12);
  double B = kBalance, tracked = 0, defaulted = 0;
  bool released = false;
  for (int p = 1; p <= 12; ++p) {
    SCOPED_TRACE(p);
    // No default falls within the liquidation lag of the maturity (D is 0 there).
    const double D = b.mb_vdefaultamt[p], L = b.mb_vlossprincipal[p];
    const double rf = (B - D) * kModelRate;
    const double moved = tracked * D / B;
    tracked += rf - moved;
    defaulted += moved;
    const double pipeline = b.mb_vbalance[p] - b.mb_vbalance2[p]; // after the liquidation
    if (L > 0) {
      defaulted *= 1 - L / (pipeline + L);
      released = true;
    }
    // The capitalised amount stays in proportion with the performing balance.
    const double performing = B - D + rf;
    double share = tracked * (1 - b.mb_vbalance2[p] / performing);
    if (p == 12) share = tracked; // the maturity pays the capitalised rest
    tracked -= share;
    EXPECT_NEAR(b.mb_vratefrac_int[p], rf, 1e-9);
    EXPECT_NEAR(b.mb_vratefrac_prin[p], share, 1e-9);
    EXPECT_NEAR(b.mb_vratefrac_def[p], defaulted, 1e-9);
    EXPECT_NEAR(b.mb_vratefrac_bal[p], tracked + defaulted, 1e-9);
    EXPECT_DOUBLE_EQ(b.mb_vpikcuramt[p], b.mb_vratefrac_int[p]);
    EXPECT_DOUBLE_EQ(b.mb_vpikcurpmt[p], b.mb_vratefrac_prin[p]);
    // Only the performing loans' interest is capitalised: the whole balance (pipeline with
    // it) grows by that interest and loses what was paid and liquidated.
    const double paid = b.mb_vprincipal[p] - b.mb_vrecovprincipal[p];
    EXPECT_NEAR(b.mb_vbalance[p], b.mb_vbalance[p - 1] + rf - paid - L, 1e-7);
    B = b.mb_vbalance2[p];
  }
  EXPECT_TRUE(released) << "a liquidation fell inside the run";
  EXPECT_GT(defaulted, 0.0) << "defaults still in the pipeline keep their part";
  EXPECT_NEAR(b.mb_workp->fx.w_rate_frac_def, defaulted, 1e-9);
}

TEST(RateFraction, RefusedOnALessThanMonthlyLoan) {
  RateFractionLoan loan;
  loan.block.hd.mb_pay_freq = 4;
  EXPECT_EQ(cmbs_calcflow_one_per(&loan.block), CMBS_PER_REFUSED);
}

} // namespace
