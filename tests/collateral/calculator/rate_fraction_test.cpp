// The rate fraction a loan-level model gives by callback: its interest on the beginning
// balance is capitalised, the capitalised amount leaves the balance in proportion with the
// principal paid and whatever is left of it joins the last payment. Figures worked out here
// from a 12-month level loan at 6.5% and a model rate of 0.1% a month.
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

TEST(RateFraction, RefusedCombinations) {
  const struct {
    const char *name;
    uint8_t def_type;
    int16_t pay_freq;
  } cases[] = {{"a defaulting loan", CMBS_DEF_CDR, 12}, {"a quarterly loan", 0, 4}};
  for (const auto &c : cases) {
    RateFractionLoan loan;
    loan.block.mb_vlossprincipal = loan.vect();
    loan.block.mb_vrecovprincipal = loan.vect();
    loan.block.hd.mb_def_type = c.def_type;
    loan.block.hd.mb_def_rate = 1;
    loan.block.hd.mb_pay_freq = c.pay_freq;
    EXPECT_EQ(cmbs_calcflow_one_per(&loan.block), CMBS_PER_REFUSED) << c.name;
  }
}

} // namespace
