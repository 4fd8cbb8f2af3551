// Tests of the period tests: payment months, the default rate of a period (its conversion
// months, seasoning, the maturity test, less-than-monthly compounding), prepayment lockouts,
// prepayment penalties with their haircut, and the remaining term of an annuity.
#include "collateral/calculator/period_tests.h"

#include <gtest/gtest.h>

#include <cmath>

#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"

namespace {

TEST(PaymentMonths, QuarterlyCountdown) {
  mb_work w{};
  w.fx.w_months_per_pay = 3;
  w.fx.w_pay_countdown = 1;
  const int expect[] = {1, 0, 0, 1, 0, 0, 1};
  for (int e : expect) EXPECT_EQ(mbs_is_pmt_month(&w), e);
  w.fx.w_amort_interval = 2;
  w.fx.w_amort_countdown = 2;
  const int amort[] = {0, 1, 0, 1};
  for (int e : amort) EXPECT_EQ(mbs_is_amort_month(&w), e);
}

TEST(RemainingTerm, Annuity) {
  struct row {
    double balance, rate, pmt, expect;
    const char *why;
  };
  const row rows[] = {
      {1000, 0.01, 10, -1.0, "the payment only covers the interest"},
      {1000, 0.01, 20, std::log(2.0) / std::log(1.01), "ln(A/i) - ln(A/i - B) over ln(1 + i)"},
      {1000, 0.0, 20, 50, "no interest: B / A"},
      {1000, 0.01, 0, -1.0, "no payment"},
      {1000, 0.01, 5, -1.0, "a payment below the interest"},
  };
  for (const row &r : rows)
    EXPECT_NEAR(mbs_calc_remterm(nullptr, r.balance, r.rate, r.pmt), r.expect, 1e-12) << r.why;
  EXPECT_NEAR(mbs_calc_remterm(nullptr, 1000, 0.01, 20), 69.66, 0.005);
}

// A loan of 360 months with defaults on: no recovery lag, horizon 400.
struct def_loan {
  mb block{};
  mb_work w{};
  def_loan() {
    mb_work_fixed &f = w.fx;
    f.w_remterm = 360;
    f.w_nper = 400;
    f.w_prp_age = 10;
    f.w_def_state = 1;
    f.w_mdr = 0.5; // a marker: kept unless the period converts
  }
};

TEST(DefaultRate, StandardDefaultAssumptionConvertsOnItsSlopes) {
  // SDA: rising to month 30, flat 31 to 60, falling 61 to 120, flat after: the rate is
  // converted where it moves and kept where it is flat.
  struct row {
    int32_t age;
    bool converted;
  };
  const row rows[] = {{1, true},   {30, true},  {31, false}, {60, false},
                      {61, true},  {120, true}, {121, false}, {200, false}};
  for (const row &r : rows) {
    def_loan l;
    l.w.fx.w_def_type = 3;
    l.w.fx.w_def_rate = 100;
    l.w.fx.w_loan_age = static_cast<int16_t>(r.age - 1); // period 1 is loan month `age`
    const double d = cmbs_calc_def_rate(&l.block, &l.w, 1, 1000, 0, nullptr, nullptr, nullptr,
                                        nullptr);
    EXPECT_EQ(d != 0.5, r.converted) << "loan month " << r.age;
  }
}

TEST(DefaultRate, MaturityAndRecoveryPeriod) {
  struct row {
    const char *why;
    int16_t remterm, rec_lag, nper;
    uint8_t liq_opts;
    bool allowed;
  };
  const row rows[] = {
      {"recovery within the term", 360, 12, 400, 0, true},
      {"recovery after the maturity", 10, 12, 400, 0, false},
      {"after the maturity but within the horizon, extended", 10, 12, 20, 1, true},
      {"after the maturity and the horizon", 10, 12, 12, 1, false},
  };
  for (const row &r : rows) {
    def_loan l;
    l.w.fx.w_def_type = 1;
    l.w.fx.w_def_rate = 2;
    l.w.fx.w_remterm = r.remterm;
    l.w.fx.w_rec_lag = r.rec_lag;
    l.w.fx.w_nper = r.nper;
    l.w.fx.w_liq_opts = r.liq_opts;
    int32_t rec = 0, allowed = -1;
    const double d = cmbs_calc_def_rate(&l.block, &l.w, 1, 1000, 0, nullptr, nullptr, &rec,
                                        &allowed);
    EXPECT_EQ(rec, 1 + r.rec_lag) << r.why;
    EXPECT_EQ(allowed, r.allowed ? 1 : 0) << r.why;
    EXPECT_EQ(d, r.allowed ? 0.5 : 0.0) << r.why;
  }
}

TEST(DefaultRate, VectorTypesSeasoningAndQuarterlyCompounding) {
  double v[] = {0, 12.0, 24.0};
  {
    def_loan l; // CDR from the default vector, its last entry beyond it
    l.block.hd.mb_vdefrate = v;
    l.w.fx.w_def_vlen = 2;
    l.w.fx.w_def_type = 14; // MDR on the original balance: percent / 100
    EXPECT_NEAR(cmbs_calc_def_rate(&l.block, &l.w, 1, 1000, 0, nullptr, nullptr, nullptr, nullptr),
                0.12, 1e-15);
    EXPECT_NEAR(cmbs_calc_def_rate(&l.block, &l.w, 7, 1000, 0, nullptr, nullptr, nullptr, nullptr),
                0.24, 1e-15);
    l.w.fx.w_orig_bal = 1000;
    EXPECT_NEAR(cmbs_calc_def_rate(&l.block, &l.w, 1, 6000, 1, nullptr, nullptr, nullptr, nullptr),
                0.02, 1e-15)
        << "on the prepayment basis: rescaled to the balance";
  }
  {
    def_loan l; // unseasoned, run option 0: no default
    l.w.fx.w_def_type = 0;
    l.w.fx.w_prp_age = -5;
    EXPECT_EQ(cmbs_calc_def_rate(&l.block, &l.w, 2, 1000, 0, nullptr, nullptr, nullptr, nullptr),
              0.0);
    l.w.fx.w_deal_opt2 = 2;
    EXPECT_EQ(cmbs_calc_def_rate(&l.block, &l.w, 2, 1000, 0, nullptr, nullptr, nullptr, nullptr),
              0.5);
  }
  {
    def_loan l; // quarterly pay: defaults in payment months, compounded over three months
    l.w.fx.w_nonmonthly = 1;
    l.w.fx.w_months_per_pay = 3;
    l.w.fx.w_mdr = 0.01;
    l.w.fx.w_pay_month = 1;
    EXPECT_NEAR(cmbs_calc_def_rate(&l.block, &l.w, 3, 1000, 0, nullptr, nullptr, nullptr, nullptr),
                1 - std::pow(0.99, 3), 1e-15);
    l.w.fx.w_pay_month = 0;
    EXPECT_EQ(cmbs_calc_def_rate(&l.block, &l.w, 4, 1000, 0, nullptr, nullptr, nullptr, nullptr),
              0.0);
  }
  {
    def_loan l; // severity from its vector, in percent, the last entry past it
    double sev[] = {0, 40.0, 50.0};
    l.block.mb_vseverity = sev;
    l.w.fx.w_sev_vlen = 2;
    l.w.fx.w_def_state = 2;
    double s = 0;
    cmbs_calc_def_rate(&l.block, &l.w, 1, 1000, 0, &s, nullptr, nullptr, nullptr);
    EXPECT_DOUBLE_EQ(s, 0.4);
    cmbs_calc_def_rate(&l.block, &l.w, 5, 1000, 0, &s, nullptr, nullptr, nullptr);
    EXPECT_DOUBLE_EQ(s, 0.5);
    EXPECT_EQ(l.w.fx.w_def_state, 1) << "past the vector the severity is kept";
  }
}

// The loan-level model's answers for the penalty tests: yield maintenance 5 (code 12), a rule
// of 78 of 0.02 per unit (code 17), prepayments locked by formula (code 10).
int32_t penalty_model(cmop, pool *, mb *, int32_t code, double *value, int32_t) {
  if (code == 12) *value = 5.0;
  if (code == 17) *value = 0.02;
  return code == 10 ? 1 : 0;
}

struct penalty_loan {
  mb block{};
  mb_work w{};
  int32_t codes[4] = {0, 44, 76, 4};
  double points[4] = {0, 0.03, 0.03, 0.03};
  penalty_loan() {
    block.hd.mb_nppterms = 3;
    block.hd.mb_vppcodes = codes;
    block.hd.mb_vpppoints = points;
    w.fx.w_ppen_cb = 3; // yield maintenance asked of the model, points paid
    w.fx.w_user_1per_fcn = penalty_model;
    w.fx.w_perf_frac = 1;
  }
};

TEST(PrepaymentPenalty, KindsAndHaircut) {
  struct row {
    const char *why;
    int32_t kind, age;
    uint8_t pick;
    double ym, points;
  };
  // A prepaid amount of 100: points 0.03 x 100 = 3, yield maintenance 5.
  const row rows[] = {
      {"open", 0, 1, 0, 0, 0},
      {"kind 44: the larger, yield maintenance", 44, 1, 0, 5, 0},
      {"kind 76: the smaller, points", 76, 2, 0, 0, 3},
      {"kind 76 reported as yield maintenance", 76, 2, 1, 3, 0},
      {"points", 4, 3, 0, 0, 3},
      {"yield maintenance without multiplier", 9, 1, 0, 5, 0},
      {"rule of 78: 0.02 a unit", 128, 1, 0, 2, 0},
      {"a lockout period without next-code points", 2, 1, 0, 0, 0},
  };
  for (const row &r : rows) {
    penalty_loan l;
    l.w.fx.w_ppen_pick = r.pick;
    double ym = -1, q = -1;
    mbs_calc_prepaypenalty(&l.block, &l.w, r.kind, 100, 1000, r.age, 1, &ym, &q);
    EXPECT_NEAR(ym, r.ym, 1e-12) << r.why;
    EXPECT_NEAR(q, r.points, 1e-12) << r.why;
  }
  // The haircut of the period: 150% takes all of both, -10% none.
  struct cut {
    double pct, factor;
  };
  for (const cut c : {cut{150, 0}, cut{-10, 1}, cut{40, 0.6}}) {
    penalty_loan l;
    double pct[] = {0, c.pct};
    l.block.hd.mb_vpppct = pct;
    l.w.fx.w_ppen_vlen = 1;
    double ym, q;
    mbs_calc_prepaypenalty(&l.block, &l.w, 44, 100, 1000, 1, 1, &ym, &q);
    EXPECT_NEAR(ym, 5 * c.factor, 1e-12) << c.pct;
    mbs_calc_prepaypenalty(&l.block, &l.w, 4, 100, 1000, 3, 1, &ym, &q);
    EXPECT_NEAR(q, 3 * c.factor, 1e-12) << c.pct;
  }
  {
    penalty_loan l; // points on the original balance basis
    l.w.fx.w_orig_bal = 2000;
    double ym, q;
    mbs_calc_prepaypenalty(&l.block, &l.w, 5, 100, 1000, 3, 1, &ym, &q);
    EXPECT_NEAR(q, 3 * 2000.0 / 1000.0, 1e-12);
  }
}

TEST(PrepaymentLockout, KindsAndFormula) {
  penalty_loan l;
  int32_t codes[] = {0, 2, 3, 4};
  l.block.hd.mb_vppcodes = codes;
  l.w.fx.w_user_1per_fcn = nullptr;
  int32_t kind = -1;
  EXPECT_EQ(cmbs_check_prepay_lockout(&l.block, &l.w, 1, &kind), 1);
  EXPECT_EQ(kind, 2);
  EXPECT_EQ(cmbs_check_prepay_lockout(&l.block, &l.w, 2, &kind), 1) << "defeasance";
  EXPECT_EQ(cmbs_check_prepay_lockout(&l.block, &l.w, 30, &kind), 0) << "the last term serves";
  EXPECT_EQ(kind, 4);
  EXPECT_EQ(cmbs_check_prepay_lockout(&l.block, &l.w, 0, &kind), 0) << "age 0: open";
  EXPECT_EQ(kind, 0);
  l.w.fx.w_user_1per_fcn = penalty_model;
  EXPECT_EQ(cmbs_check_prepay_lockout(&l.block, &l.w, 3, &kind), 1) << "the formula locks";
  l.w.fx.w_ignore_lockout = 1;
  EXPECT_EQ(cmbs_check_prepay_lockout(&l.block, &l.w, 1, &kind), 0) << "lockout ignored";
}

} // namespace

namespace {

// The default-lockout formula of the model: defaults allowed (1.0 kept) only while the rate
// passed in is below 0.05; the lockout test passes 1.0.
int32_t lockout_model(cmop, pool *, mb *, int32_t code, double *value, int32_t) {
  if (code == 18 && *value >= 0.05) *value = 0.0;
  return 0;
}

TEST(DefaultLockout, CallbackAnswers) {
  def_loan l;
  l.w.fx.w_def_lockout_cb = 1;
  l.w.fx.w_user_1per_fcn = lockout_model;
  EXPECT_EQ(cmbs_check_default_lockout(&l.block, &l.w), 1) << "1.0 in, 0.0 back: locked out";
  l.w.fx.w_mdr = 0.01;
  EXPECT_EQ(cmbs_calc_def_rate(&l.block, &l.w, 1, 1000, 0, nullptr, nullptr, nullptr, nullptr),
            0.01)
      << "the rate that comes back is used";
  l.w.fx.w_mdr = 0.06;
  EXPECT_EQ(cmbs_calc_def_rate(&l.block, &l.w, 1, 1000, 0, nullptr, nullptr, nullptr, nullptr),
            0.0);
  l.w.fx.w_def_lockout_cb = 0;
  EXPECT_EQ(cmbs_check_default_lockout(&l.block, &l.w), 0) << "no lockout formula";
}

TEST(EndOfLoan, WhatHoldsAPaidOffLoanOpen) {
  struct row {
    const char *why;
    int16_t endcoup_per;
    uint8_t forb;
    double forb_amt;
    bool may_end;
  };
  const row rows[] = {
      {"nothing pending", 0, 0, 0, true},
      {"not after the end-coupon period", 5, 0, 0, false},
      {"forbearance still outstanding", 0, 1, 5.0, false},
      {"forbearance below a cent", 0, 1, 0.005, true},
  };
  for (const row &r : rows) {
    def_loan l;
    l.w.fx.w_endcoup_per = r.endcoup_per;
    l.w.fx.w_cb_on[0] = r.forb;
    l.w.fx.w_cb_amt[0] = r.forb_amt;
    int32_t pending = 1;
    EXPECT_EQ(mbs_maybe_cf_endcoup(&l.block, &l.w, 5, &pending, nullptr, nullptr, nullptr),
              r.may_end ? 1 : 0)
        << r.why;
    EXPECT_EQ(pending, r.may_end ? 0 : 1) << r.why;
  }
  // With advancing and losses on, a loss pending within the recovery lag holds it open when
  // losses may be taken from interest.
  def_loan l;
  double loss[12] = {}, pend[12] = {};
  l.block.mb_vlossprincipal = loss;
  l.w.fx.w_frac_mode = 1;
  l.w.fx.w_rec_lag = 3;
  pend[7] = 5.0;
  EXPECT_EQ(mbs_maybe_cf_endcoup(&l.block, &l.w, 5, nullptr, pend, nullptr, nullptr), 1)
      << "losses not taken from interest";
  l.w.fx.w_def_opt2 = 0x20;
  EXPECT_EQ(mbs_maybe_cf_endcoup(&l.block, &l.w, 5, nullptr, pend, nullptr, nullptr), 0);
  EXPECT_EQ(mbs_maybe_cf_endcoup(&l.block, &l.w, 8, nullptr, pend, nullptr, nullptr), 1)
      << "the pending loss lies before the period";
  EXPECT_EQ(mbs_maybe_cf_endcoup(&l.block, &l.w, 5, nullptr, nullptr, pend, nullptr), 0)
      << "a pending advance the deal asked for";
}

} // namespace
