// Defaults, losses and recoveries through the period flow: a monthly default rate of 1% on an
// interest-only balance of 1000 with severity 40% and a recovery lag of 12, against the
// pipeline written here; losses above the liquidated principal under each loss option; the
// balance identity of every period; the performing balance and the expected recovery of the
// pipeline.
#include "collateral/calculator/period_defaults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "collateral/calculator/advancing.h"
#include "collateral/calculator/calcflows.h"
#include "collateral/calculator/conversions.h"
#include "collateral/calculator/period_flow.h"
#include "loan_fixture.h"

namespace {

using namespace loan_test;

constexpr double kNet = (kGross - kServ) / 1200;

// An interest-only loan of 1000 that defaults 1% a month with recovery after 12 months.
struct CreditLoan : Loan {
  CreditLoan(double severity, uint32_t def_bits) {
    for (double **v : {&block.mb_vlossprincipal, &block.mb_vrecovprincipal,
                       &block.mb_vlossinterest, &block.mb_vintshortfall, &block.mb_vservfeeamt})
      *v = vect();
    for (double *&v : block.mb_vaddl) v = vect();
    block.mb_addlvect_mask = 1023;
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

// The same defaults with advancing: kept back entirely (both fractions withheld) the figures are
// those without advancing; with an interest advance of 1 the pipeline and the period's default
// earn their full net interest and servicing as advanced interest, nothing is lost, and each
// liquidation reimburses the 13 months advanced on its default (its default month and its 12
// months in the pipeline).
TEST(PeriodDefaults, PipelineOfOnePercentADay) {
  struct Case {
    const char *reason;
    uint8_t frac_mode;
    double withheld; // mb_frac1 and mb_frac2: the shares not advanced
    double a;        // share of the pipeline's interest advanced
  } cases[] = {
      {"advancing off", 0, 0.0, 0.0},
      {"advancing on, nothing advanced", 1, 1.0, 0.0},
      {"interest advance 1", 1, 0.0, 1.0},
  };
  constexpr double kServM = kServ / 1200;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reason);
    CreditLoan loan(40.0, 0);
    loan.block.hd.mb_frac_mode = c.frac_mode;
    loan.block.hd.mb_frac1 = loan.block.hd.mb_frac2 = c.withheld;
    ASSERT_EQ(cmbs__calcflows_limited(&loan.block, 48, 48), 48);
    const mb &b = loan.block;
    const double *advanced_int = b.mb_vaddl[CMBS_ADDL_ADVANCED_INT];
    const double *reimbursed = b.mb_vaddl[CMBS_ADDL_ACCUM_ADVANCE_ONLIQ];
    double perf = 1000.0, pipe = 0;
    std::vector<double> D(49, 0.0);
    for (int p = 1; p <= 48; ++p) {
      D[p] = perf * 0.01;
      const double L = p > 12 ? D[p - 12] : 0.0;
      const double adv = c.a * (pipe + D[p]);
      EXPECT_NEAR(b.mb_vinterest[p], (perf - D[p] + adv) * kNet, 1e-9) << p;
      EXPECT_NEAR(b.mb_vservfeeamt[p], (perf - D[p] + adv) * kServM, 1e-9) << p;
      EXPECT_NEAR(b.mb_vlossprincipal[p], L, 1e-9) << p << ": liquidated";
      EXPECT_NEAR(b.mb_vrecovprincipal[p], L * 0.6, 1e-9) << p << ": recovered";
      EXPECT_NEAR(b.mb_vprincipal[p], L * 0.6, 1e-9) << p;
      EXPECT_NEAR(b.mb_vlossinterest[p], (pipe + D[p]) * kNet - adv * kNet, 1e-9)
          << p << ": lost interest";
      EXPECT_NEAR(advanced_int[p], adv * (kNet + kServM), 1e-9) << p;
      EXPECT_NEAR(reimbursed[p], c.a * 13 * L * (kNet + kServM), 1e-9) << p << ": reimbursed";
      perf -= D[p];
      pipe += D[p] - L;
      EXPECT_NEAR(b.mb_vbalance[p], perf + pipe, 1e-9) << p << ": balance with the pipeline";
    }
    EXPECT_NEAR(D[1], 10.0, 1e-12);
    EXPECT_NEAR(b.mb_vlossprincipal[13], 10.0, 1e-9);
    EXPECT_NEAR(b.mb_vrecovprincipal[13], 6.0, 1e-9);
  }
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

// Default mode 2 with a recovery lag refuses the period (it returns 1), and the run fails.
TEST(PeriodDefaults, DefaultModeTwoWithALagFailsTheRun) {
  CreditLoan loan(40.0, 0);
  loan.block.hd.mb_def_prp_mode = 2;
  EXPECT_EQ(cmbs__calcflows_limited(&loan.block, 24, 24), CMBS_RUN_FAILED);
}

// With final-period defaults on, the default of the 12-month loan's last payment period is also
// held in the pending final-period entries of its liquidation period (principal 1% of the
// balance, loss 40% of it); the defaults of earlier periods, and every default with the option
// off, are not. The projection extends to the liquidations after maturity (option 1), so that
// the last period's default is taken at all.
TEST(PeriodDefaults, FinalPeriodDefaultsArePendingApart) {
  for (const uint8_t opts : {uint8_t{1}, uint8_t{3}}) {
    CreditLoan loan(40.0, 0);
    loan.block.mb_vdefaultamt = loan.vect();
    loan.block.hd.mb_orig_term = 12;
    loan.block.hd.mb_liq_opts = opts;
    loan.block.hd.mb_max_per = 40;
    ASSERT_EQ(cmbs__calcflows_limited(&loan.block, 12, 12), 12) << int(opts);
    const double D12 = 1000.0 * std::pow(0.99, 11) * 0.01;
    const bool on = opts & 2;
    EXPECT_NEAR(loan.block.mb_vservfeeamt[24], on ? D12 : 0.0, 1e-9) << int(opts);
    EXPECT_NEAR(loan.block.mb_vdefaultamt[24], on ? D12 * 0.4 : 0.0, 1e-9) << int(opts);
    EXPECT_EQ(loan.block.mb_vservfeeamt[23], 0.0) << "period 11 is not the final one";
    EXPECT_NEAR(loan.block.mb_vlossprincipal[24], D12, 1e-9) << int(opts);
  }
}

} // namespace

namespace {

// A model that asks for code 29 and doubles the default rate it is handed.
struct RateModel {
  double seen = -1;
};
int32_t doubling(cmop deal, pool *, mb *block, int32_t code, double *value, int32_t) {
  auto *m = reinterpret_cast<RateModel *>(deal);
  if (code == 0) block->mb_workp->fx.w_cb_flags = 8;
  if (code == 29 && value) {
    m->seen = *value;
    *value *= 2;
  }
  return 0;
}

// Code 29 hands the model the period's default rate; the rate it returns drives the
// proportional steps (the performing fraction falls by 2%), while the defaulted amount stays
// the 1% of 1000 pending at the recovery period.
TEST(PeriodDefaults, ModelRestatesTheDefaultRate) {
  CreditLoan loan(40.0, 0);
  RateModel m;
  loan.block.hd.mb_user_1per_fcn = doubling;
  loan.block.hd.mb_user_cmop = reinterpret_cast<cmop>(&m);
  ASSERT_EQ(cmbs__calcflows_limited(&loan.block, 24, 1), 1);
  EXPECT_NEAR(m.seen, 0.01, 1e-15);
  EXPECT_NEAR(loan.work.fx.w_perf_frac, 0.98, 1e-15);
  EXPECT_NEAR(loan.block.mb_vlossprincipal[13], 10.0, 1e-12);
}

// Code 25 on a defaulting loan: the model sees the period's loss share (the 1% default) and the
// balance left after prepayments and defaults (990 of the interest-only 1000) and raises its
// code-20 amount from 0 to 20: the ending balance falls by 20 and the 20 is liquidated in the
// period.
struct Revision {
  double share = -1;
  double seen = -1;
};
int32_t revising(cmop deal, pool *, mb *block, int32_t code, double *value, int32_t) {
  auto *r = reinterpret_cast<Revision *>(deal);
  mb_work *w = block->mb_workp;
  if (code == 0) w->fx.w_cb_flags = 1;
  if (code == 25 && value) {
    r->share = value[0];
    r->seen = value[1];
    w->w_wadp->wad_liq_add = 20.0;
  }
  return 0;
}

TEST(PeriodDefaults, ModelRevisesItsAmountForADefaultingLoan) {
  CreditLoan loan(40.0, 0);
  wad record{};
  Revision r;
  loan.work.w_wadp = &record;
  loan.block.hd.mb_user_1per_fcn = revising;
  loan.block.hd.mb_user_cmop = reinterpret_cast<cmop>(&r);
  ASSERT_EQ(cmbs__calcflows_limited(&loan.block, 24, 1), 1);
  EXPECT_NEAR(r.share, 0.01, 1e-15);
  EXPECT_NEAR(r.seen, 990.0, 1e-9);
  EXPECT_NEAR(loan.block.mb_vlossprincipal[1], 20.0, 1e-9);
  EXPECT_NEAR(loan.block.mb_vbalance[1], 970.0 + 10.0, 1e-9) << "ending balance and pipeline";
}

// Defaults taken out of the prepayments: an interest-only 1000 prepaying 2% a month (z = 20)
// with defaults recovered in their own month (severity 40%).
TEST(PeriodDefaults, DefaultModesTakeDefaultsOutOfPrepayments) {
  struct Case {
    const char *reason;
    uint8_t mode;
    double mdr;        // percent a month
    double D, P, R;    // defaulted, prepaid and recovered in period 1
  } cases[] = {
      {"mode 2, D below z: taken out of it, s = (z - D) / E", 2, 1.0, 10.0, 10.0, 6.0},
      {"mode 2, D above z: all of z defaults, all of it lost", 2, 3.0, 20.0, 0.0, 0.0},
      {"mode 1, D above z: cut to z", 1, 3.0, 20.0, 0.0, 12.0},
      {"mode 5, D above z: nothing prepays, D stays", 5, 3.0, 30.0, 0.0, 18.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reason);
    CreditLoan loan(40.0, 0);
    mb_head &h = loan.block.hd;
    h.mb_rec_lag = 0;
    h.mb_def_rate = c.mdr;
    h.mb_def_prp_mode = c.mode;
    h.mb_prp_type = CMBS_PRP_SMM;
    h.mb_prp_rate = 2.0;
    ASSERT_EQ(cmbs__calcflows_limited(&loan.block, 1, 1), 1);
    const mb &b = loan.block;
    EXPECT_NEAR(b.mb_vlossprincipal[1], c.D, 1e-9);
    EXPECT_NEAR(b.mb_vrecovprincipal[1], c.R, 1e-9);
    EXPECT_NEAR(b.mb_vprincipal[1], c.P + c.R, 1e-9);
    EXPECT_NEAR(b.mb_vinterest[1], (1000.0 - c.D) * kNet, 1e-9);
    EXPECT_NEAR(b.mb_vbalance[1], 1000.0 - c.P - c.D, 1e-9);
  }
}

} // namespace

namespace {

// A recovery spread curve of 25% one month and 25% two months after the liquidation: each
// liquidation's recovery (60% of the principal liquidated, lag 12) is paid half at once and a
// quarter in each of the next two months; what is still to be paid waits in w_pipe_def4.
TEST(PeriodDefaults, RecoverySpreadOverTheFollowingMonths) {
  CreditLoan loan(40.0, 0);
  double curve[] = {0.25, 0.25};
  loan.block.hd.mb_vliq2 = curve;
  loan.block.hd.mb_lagged_n = 2;
  loan.work.w_vlag2 = loan.vect();
  loan.work.fx.w_nlag2 = 2;
  loan.block.mb_vbalance[0] = 1000.0; // what the driver would copy in
  std::vector<double> rec(41, 0.0); // recovery of the liquidation of each period
  double perf = 1000.0;
  std::vector<double> D(41, 0.0);
  for (int p = 1; p <= 40; ++p) {
    ASSERT_EQ(cmbs_calcflow_one_per(&loan.block), 0) << p;
    D[p] = perf * 0.01;
    perf -= D[p];
    rec[p] = p > 12 ? 0.6 * D[p - 12] : 0.0;
    const double paid = 0.5 * rec[p] + 0.25 * rec[p - 1] + (p >= 2 ? 0.25 * rec[p - 2] : 0.0);
    EXPECT_NEAR(loan.block.mb_vprincipal[p], paid, 1e-9) << p;
    const double waiting = 0.5 * rec[p] + 0.25 * rec[p - 1];
    EXPECT_NEAR(loan.work.fx.w_pipe_def4, waiting, 1e-9) << p;
  }
}

} // namespace

namespace {

using namespace loan_test;

constexpr double kServM = kServ / 1200;

// The fixture loan with the interest-loss split: y of the interest lost on defaulted loans
// stays lost, the rest waits for the liquidation and is recovered from its proceeds.
struct SplitLoan : CreditLoan {
  SplitLoan(double severity, uint32_t def_bits, double y_pct) : CreditLoan(severity, def_bits) {
    block.mb_vprepaypenalty_points = vect();
    double *y = vect();
    std::fill(y, y + kSize, y_pct);
    block.hd.mb_vintloss = y;
    block.hd.mb_intloss_vlen = kTerm;
  }
};

// The first default (10 of 1000) liquidates at 13 with 13 months of interest and servicing lost
// on it; under a split of 25% three quarters of both are recoverable at the liquidation.
TEST(PeriodDefaults, InterestLossSplitRecoversFromTheProceeds) {
  constexpr double y = 0.25;
  const double lost = 13 * 10.0 * kNet, serv = (1 - y) * 13 * 10.0 * kServM;
  const double recoverable = (1 - y) * lost;
  struct Case {
    const char *reason;
    double severity;
    uint32_t def_bits;
    double Z;          // the liquidation's loss before the recovered lost interest
    double recovered;  // lost interest recovered at 13
    double shortfall;  // lost interest left unrecovered for want of proceeds, as shortfall
  } cases[] = {
      {"room enough: all of it is recovered", 40.0, 0, 4.0 + serv, recoverable, 0.0},
      {"severity 95%: only what the proceeds leave", 95.0, 64, 9.5 + serv, 10.0 - 9.5 - serv,
       recoverable - (10.0 - 9.5 - serv)},
      {"option 512: nothing without a gain", 40.0, 512, 4.0 + serv, 0.0, 0.0},
      {"option 512 and a gain: out of the gain", -10.0, 512, -1.0 + serv, recoverable, 0.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reason);
    SplitLoan loan(c.severity, c.def_bits, 100 * y);
    ASSERT_EQ(cmbs__calcflows_limited(&loan.block, 13, 13), 13);
    const mb &b = loan.block;
    double perf = 1000.0, pipe = 0;
    for (int p = 1; p < 13; ++p) {
      pipe += perf * 0.01;
      perf *= 0.99;
    }
    const double D13 = perf * 0.01;
    const double kept = lost - c.recovered;
    EXPECT_NEAR(b.mb_vlossprincipal[13], 10.0, 1e-9);
    EXPECT_NEAR(b.mb_vrecovprincipal[13], 10.0 - c.Z - c.recovered, 1e-9);
    EXPECT_NEAR(b.mb_vaddl[CMBS_ADDL_ACCUM_INTRECOV_ONLIQ][13], c.recovered, 1e-12);
    EXPECT_NEAR(b.mb_vaddl[CMBS_ADDL_ACCUM_INTLOSS_ONLIQ][13], kept, 1e-12);
    EXPECT_NEAR(b.mb_vintshortfall[13], c.shortfall, 1e-12);
    EXPECT_NEAR(b.mb_vinterest[13], (perf - D13) * kNet + c.recovered, 1e-9);
    EXPECT_NEAR(b.mb_vservfeeamt[13], (perf - D13) * kServM + serv, 1e-9);
    EXPECT_NEAR(b.mb_vlossinterest[13], (pipe + D13) * kNet - c.recovered, 1e-9);
    // The second default (9.9) still waits at 14 with 12 months booked at its share.
    EXPECT_NEAR(b.mb_vinterest[14], y, 1e-15) << "pending lost share";
    EXPECT_NEAR(b.mb_vlossinterest[14], (1 - y) * 12 * 9.9 * kNet, 1e-12);
    EXPECT_NEAR(b.mb_vprepaypenalty_points[14], (1 - y) * 12 * 9.9 * kServM, 1e-12);
  }
}

// Two defaults liquidating in one period: half of each default liquidates in its own month by
// the liquidation curve, the rest 12 months later. At 13 the first default's rest (y = 20%)
// meets half of the 13th default (y = 60%): the lost share there is their liquidation-weighted
// mean.
TEST(PeriodDefaults, InterestLossSharesMixByLiquidation) {
  SplitLoan loan(40.0, 0, 20.0);
  std::fill(loan.block.hd.mb_vintloss + 13, loan.block.hd.mb_vintloss + kSize, 60.0);
  double curve[] = {0.5};
  loan.block.hd.mb_vliq = curve;
  loan.block.hd.mb_liq_n = 1;
  ASSERT_EQ(cmbs__calcflows_limited(&loan.block, 13, 13), 13);
  const double D13 = 1000.0 * std::pow(0.99, 12) * 0.01 * 0.5;
  const double D1 = 5.0;
  EXPECT_NEAR(loan.block.mb_vlossprincipal[13], D1 + D13, 1e-9);
  const double share = (0.2 * D1 + 0.6 * D13) / (D1 + D13);
  // Recovered at 13: 12 months on the first default's rest at 20%, and period 13's month on
  // the mixed pending principal at the mixed share.
  const double rec = 0.8 * 12 * D1 * kNet + (1 - share) * (D1 + D13) * kNet;
  EXPECT_NEAR(loan.block.mb_vaddl[CMBS_ADDL_ACCUM_INTRECOV_ONLIQ][13], rec, 1e-12);
}

// Loss option 128: the liquidation also reimburses the advances of its default (13 months of
// net interest and servicing on 10), whether the advances wait in "ACCUM_ADVANCE_ONLIQ" or,
// when that vector is not asked for, in the penalty cells.
TEST(PeriodDefaults, LossTakesInTheReimbursedAdvances) {
  for (const uint32_t mask : {1023u, 0u}) {
    SCOPED_TRACE(mask);
    CreditLoan loan(40.0, 128);
    loan.block.mb_addlvect_mask = mask;
    loan.block.mb_vprepaypenalty = loan.vect();
    loan.block.hd.mb_frac_mode = 1;
    loan.block.hd.mb_frac1 = loan.block.hd.mb_frac2 = 0;
    ASSERT_EQ(cmbs__calcflows_limited(&loan.block, 13, 13), 13);
    const double advances = 13 * 10.0 * (kNet + kServM);
    EXPECT_NEAR(loan.block.mb_vrecovprincipal[13], 6.0 - advances, 1e-9);
  }
}

// Hand-back bit 4: the model's liquidation amounts join the default's liquidation at 13, in
// full without the split, the lost interest and the servicing split by y with it.
int32_t handing_back(cmop, pool *, mb *block, int32_t code, double *, int32_t) {
  if (code == 0) block->mb_workp->fx.w_cb_flags = 4;
  return 0;
}

TEST(PeriodDefaults, ModelLiquidationAmountsJoinTheLiquidation) {
  for (const double y : {0.0, 0.25}) {
    SCOPED_TRACE(y);
    SplitLoan loan(40.0, 0, 100 * y);
    if (y == 0) loan.block.hd.mb_intloss_vlen = 0;
    loan.block.mb_vprepaypenalty = loan.vect();
    wad record{};
    record.wad_liq_advances = 3.0;
    record.wad_liq_lost_int = 2.0;
    record.wad_liq_serv = 1.0;
    loan.work.w_wadp = &record;
    loan.block.hd.mb_user_1per_fcn = handing_back;
    ASSERT_EQ(cmbs__calcflows_limited(&loan.block, 24, 1), 1);
    const mb &b = loan.block;
    const double booked = 10.0 * kNet; // period 1's interest on the pending 10
    EXPECT_NEAR(b.mb_vaddl[CMBS_ADDL_ACCUM_ADVANCE_ONLIQ][13], 3.0, 1e-12);
    EXPECT_NEAR(b.mb_vaddl[CMBS_ADDL_ACCUM_INTLOSS_ONLIQ][13], (y ? y : 1.0) * (2.0 + booked),
                1e-12);
    if (y) {
      EXPECT_NEAR(b.mb_vlossinterest[13], (1 - y) * (2.0 + booked), 1e-12);
      EXPECT_NEAR(b.mb_vprepaypenalty_points[13], (1 - y) * (1.0 + 10.0 * kServM), 1e-12);
    }
  }
}

} // namespace

namespace {

// A block that carries the performing-balance and expected-recovery vectors gets, each period,
// the balance without the pipeline and the part of the pipeline its liquidations will recover
// (60% at severity 40%): what a whole-loan pool's groups and its sale at termination read.
TEST(PeriodDefaults, PerformingBalanceAndExpectedRecovery) {
  CreditLoan loan(40.0, 0);
  loan.block.mb_vperforming_bal = loan.vect();
  loan.block.mb_vdefbal_unrecov = loan.vect();
  ASSERT_EQ(cmbs__calcflows_limited(&loan.block, 48, 48), 48);
  const mb &b = loan.block;
  EXPECT_EQ(b.mb_vperforming_bal[0], 1000.0);
  double perf = 1000.0, pipe = 0;
  std::vector<double> D(49, 0.0);
  for (int p = 1; p <= 48; ++p) {
    D[p] = perf * 0.01;
    perf -= D[p];
    pipe += D[p] - (p > 12 ? D[p - 12] : 0.0);
    EXPECT_NEAR(b.mb_vperforming_bal[p], perf, 1e-9) << p;
    EXPECT_NEAR(b.mb_vdefbal_unrecov[p], 0.6 * pipe, 1e-9) << p;
  }
}

} // namespace
