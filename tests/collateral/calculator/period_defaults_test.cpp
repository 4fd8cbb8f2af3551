// Defaults, losses and recoveries through the period flow: a monthly default rate of 1% on an
// interest-only balance of 1000 with severity 40% and a recovery lag of 12, against the
// pipeline written here; losses above the liquidated principal under each loss option; the
// balance identity of every period.
#include "collateral/calculator/period_defaults.h"

#include <gtest/gtest.h>

#include <cmath>

#include "collateral/calculator/calcflows.h"
#include "collateral/calculator/conversions.h"
#include "loan_fixture.h"

namespace {

using namespace loan_test;

constexpr double kNet = (kGross - kServ) / 1200;

// An interest-only loan of 1000 that defaults 1% a month with recovery after 12 months.
struct CreditLoan : Loan {
  CreditLoan(double severity, uint32_t def_bits) {
    for (double **v : {&block.mb_vlossprincipal, &block.mb_vrecovprincipal,
                       &block.mb_vlossinterest, &block.mb_vintshortfall})
      *v = vect();
    block.loss = &block;
    mb_head &h = block.hd;
    h.mb_balance = h.mb_orig_bal = 1000.0;
    h.mb_amort_start_age = 9999;
    h.mb_def_type = CMBS_DEF_MDR;
    h.mb_def_rate = 1.0;
    h.mb_severity = severity;
    h.mb_rec_lag = 12;
    h.mb_def_bits = def_bits;
    h.mb_frac_mode = 0;
  }
};

TEST(PeriodDefaults, PipelineOfOnePercentADay) {
  CreditLoan loan(40.0, 0);
  ASSERT_EQ(cmbs__calcflows_limited(&loan.block, 48, 48), 48);
  const mb &b = loan.block;
  double perf = 1000.0, pipe = 0;
  std::vector<double> D(49, 0.0);
  for (int p = 1; p <= 48; ++p) {
    D[p] = perf * 0.01;
    const double L = p > 12 ? D[p - 12] : 0.0;
    EXPECT_NEAR(b.mb_vinterest[p], (perf - D[p]) * kNet, 1e-9) << p;
    EXPECT_NEAR(b.mb_vlossprincipal[p], L, 1e-9) << p << ": liquidated";
    EXPECT_NEAR(b.mb_vrecovprincipal[p], L * 0.6, 1e-9) << p << ": recovered";
    EXPECT_NEAR(b.mb_vprincipal[p], L * 0.6, 1e-9) << p;
    EXPECT_NEAR(b.mb_vlossinterest[p], pipe * kNet + D[p] * kNet, 1e-9) << p << ": lost interest";
    perf -= D[p];
    pipe += D[p] - L;
    EXPECT_NEAR(b.mb_vbalance[p], perf + pipe, 1e-9) << p << ": balance with the pipeline";
  }
  EXPECT_NEAR(D[1], 10.0, 1e-12);
  EXPECT_NEAR(b.mb_vlossprincipal[13], 10.0, 1e-9);
  EXPECT_NEAR(b.mb_vrecovprincipal[13], 6.0, 1e-9);
}

// The balance identity: what leaves the balance vector each period is the principal paid plus
// the loss of what was liquidated.
TEST(PeriodDefaults, BalanceIdentityEveryPeriod) {
  CreditLoan loan(40.0, 0);
  loan.block.hd.mb_amort_start_age = 0;
  loan.block.hd.mb_prp_type = CMBS_PRP_CPR;
  loan.block.hd.mb_prp_rate = 6;
  ASSERT_GT(cmbs__calcflows_limited(&loan.block, kTerm, kTerm), 0);
  const mb &b = loan.block;
  for (int p = 1; p <= kTerm; ++p) {
    const double loss = b.mb_vlossprincipal[p] - b.mb_vrecovprincipal[p];
    EXPECT_NEAR(b.mb_vbalance[p - 1] - b.mb_vbalance[p], b.mb_vprincipal[p] + loss, 1e-8) << p;
  }
}

TEST(PeriodDefaults, LossAboveTheLiquidatedPrincipal) {
  struct Case {
    const char *reason;
    uint32_t def_bits;
    double recovery, shortfall;
  } cases[] = {
      {"option 0: the loss is cut to the liquidated principal", 0, 0.0, 0.0},
      {"option 64: the excess is taken from the interest", 64, 0.0, 5.0},
      {"option 32: the excess stays, the recovery is negative", 32, -5.0, 0.0},
  };
  for (const Case &c : cases) {
    CreditLoan loan(150.0, c.def_bits);
    ASSERT_EQ(cmbs__calcflows_limited(&loan.block, 13, 13), 13) << c.reason;
    const mb &b = loan.block;
    EXPECT_NEAR(b.mb_vlossprincipal[13], 10.0, 1e-9) << c.reason;
    EXPECT_NEAR(b.mb_vrecovprincipal[13], c.recovery, 1e-9) << c.reason;
    EXPECT_NEAR(b.mb_vintshortfall[13], c.shortfall, 1e-9) << c.reason;
    const double perf12 = 1000.0 * std::pow(0.99, 12);
    EXPECT_NEAR(b.mb_vinterest[13], perf12 * 0.99 * kNet - c.shortfall, 1e-9) << c.reason;
  }
}

} // namespace

namespace {

// A loan of 12 months whose defaults recover 12 months later: without liquidation option 1 no
// default is taken whose recovery falls after maturity; with it the run goes on to the last
// recovery.
TEST(PeriodDefaults, RecoveriesAfterMaturity) {
  struct Case {
    const char *reason;
    uint8_t liq_opts;
    int32_t periods;
    double recovered_at_24;
  } cases[] = {
      {"without option 1: no default recovers after maturity", 0, 12, 0.0},
      {"with option 1: the run extends to the last recovery", 1, 24,
       1000 * std::pow(0.99, 11) * 0.01 * 0.6},
  };
  for (const Case &c : cases) {
    CreditLoan loan(40.0, 0);
    loan.block.hd.mb_orig_term = 12;
    loan.block.hd.mb_liq_opts = c.liq_opts;
    loan.block.hd.mb_max_per = 40; // the horizon an extension may reach
    EXPECT_EQ(cmbs__calcflows_limited(&loan.block, 40, 40), c.periods) << c.reason;
    EXPECT_NEAR(loan.block.mb_vrecovprincipal[24], c.recovered_at_24, 1e-9) << c.reason;
  }
}

} // namespace

namespace {

// Credit features that are not built refuse the period and name themselves to the deal's
// error routine (here: no deal, so only the refusal), and the run fails.
TEST(PeriodDefaults, FeaturesNotBuiltFailTheRun) {
  struct Case {
    const char *reason;
    uint8_t frac_mode;
    uint8_t def_prp_mode;
  } cases[] = {
      {"servicer advancing (the block default)", 1, 0},
      {"defaults taken out of prepayments", 0, 1},
  };
  for (const Case &c : cases) {
    CreditLoan loan(40.0, 0);
    loan.block.hd.mb_frac_mode = c.frac_mode;
    loan.block.hd.mb_def_prp_mode = c.def_prp_mode;
    EXPECT_EQ(cmbs__calcflows_limited(&loan.block, 24, 24), CMBS_RUN_FAILED) << c.reason;
  }
}

} // namespace
