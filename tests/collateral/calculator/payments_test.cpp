// Tests of the payment schedules. Expected payments come from the level annuity
// P x i / (1 - (1 + i)^-n), straight-line and interest-only amounts, and, for the graduated
// payment loan, from the present value of its stepped payments.
#include "collateral/calculator/payments.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"

namespace {

double annuity(double p, double i, double n) { return p * i / (1.0 - std::pow(1.0 + i, -n)); }

TEST(LevelPayment, ClosedForms) {
  struct row {
    const char *why;
    double principal, rate, nper;
    int32_t nint;
    double expect;
  };
  const row rows[] = {
      {"rate 0: P / n", 1200, 0, 12, 12, 100},
      {"rate within 1e-10 of 0: P / n x (1 + (n + 1) / 2 x r)", 1200, 5e-11, 12, 12,
       100 * (1 + 6.5 * 5e-11)},
      {"360 monthly payments at 6%", 100000, 0.005, 360, 360, annuity(100000, 0.005, 360)},
      {"the same through the logarithm", 100000, 0.005, 360, 0, annuity(100000, 0.005, 360)},
      {"a fractional count of payments", 100000, 0.005, 120.5, 0, annuity(100000, 0.005, 120.5)},
      {"a rate of -100% or below pays nothing", 1000, -1.5, 10, 10, 0},
  };
  for (const row &r : rows)
    EXPECT_NEAR(cmbs_calc_level_pmt(nullptr, r.principal, r.rate, r.nper, r.nint), r.expect,
                1e-9 * std::max(1.0, r.expect))
        << r.why;
}

// A fixed-rate level loan: 100,000 at 6% gross for 360 months, first period.
struct loan {
  mb_work w{};
  loan() {
    mb_work_fixed &f = w.fx;
    f.w_per = 1;
    f.w_balance = 100000;
    f.w_gross_rate = 6;
    f.w_gross_mrate = 0.005;
    f.w_remterm = 360;
    f.w_amort_type = 1;
    f.w_perf_frac = 1;
    f.w_pmt_frac = 1;
  }
};

// A coupon schedule read past its end serves its last entry: the schedule's own last one,
// never the cell after it. A schedule of 25 entries (a payment count of 360 from age 13) read
// at age 40 gives the level payment over the 321 payments left, like a longer schedule
// holding the same count.
TEST(ScheduledPayment, CouponScheduleReadPastItsEnd) {
  std::vector<double> exact(25, 360.0), longer(60, 360.0);
  double got[2];
  int i = 0;
  for (std::vector<double> *v : {&exact, &longer}) {
    loan l;
    l.w.fx.w_coupvec_mode = 1;
    l.w.w_vcoupvec = v->data();
    l.w.fx.w_ncoupvec = static_cast<int16_t>(v->size());
    l.w.fx.w_per = 40;
    got[i++] = cmbs__calc_pi_more(&l.w, CMBS_CALC_INTEREST, 0, 0, 0);
  }
  EXPECT_NEAR(got[1], annuity(1e5, 0.005, 321), 1e-8);
  EXPECT_EQ(got[0], got[1]);
}

TEST(ScheduledPayment, AmortisationKinds) {
  {
    loan l;
    EXPECT_NEAR(cmbs__calc_pi_more(&l.w, CMBS_CALC_INTEREST, 0, 0, 0), annuity(1e5, 0.005, 360),
                1e-8);
    l.w.fx.w_per = 121; // 240 payments left
    EXPECT_NEAR(cmbs__calc_pi_more(&l.w, CMBS_CALC_INTEREST, 0, 0, 0), annuity(1e5, 0.005, 240),
                1e-8);
    EXPECT_NEAR(cmbs__calc_pi_more(&l.w, CMBS_CALC_INTEREST, 0, 0, CMBS_TERM_IO), 500, 1e-9)
        << "a term of 9999 asks for interest only";
    EXPECT_NEAR(cmbs__calc_pi_more(&l.w, 400, 0, 0, 0), annuity(1e5, 0.005, 240), 1e-8)
        << "a given interest leaves the level payment";
    EXPECT_NEAR(cmbs__calc_pi_more(&l.w, 400, 0, 1, 0), 400, 1e-9) << "interest only asked";
    EXPECT_NEAR(cmbs__calc_pi_more(&l.w, CMBS_CALC_INTEREST, 0, 0, 100.5),
                annuity(1e5, 0.005, 100.5), 1e-8)
        << "a fractional term replaces the count";
  }
  {
    loan l; // interest only before amortisation starts at age 13
    l.w.fx.w_amort_start_age = 13;
    EXPECT_NEAR(cmbs__calc_pi_more(&l.w, CMBS_CALC_INTEREST, 0, 0, 0), 500, 1e-9);
    l.w.fx.w_per = 12;
    EXPECT_NEAR(cmbs__calc_pi_more(&l.w, CMBS_CALC_INTEREST, 0, 0, 0), 500, 1e-9);
    l.w.fx.w_per = 13; // schedule age 13: 348 payments left
    EXPECT_NEAR(cmbs__calc_pi_more(&l.w, CMBS_CALC_INTEREST, 0, 0, 0),
                annuity(1e5, 0.005, 348), 1e-8);
  }
  {
    loan l; // straight line
    l.w.fx.w_amort_type = 10;
    EXPECT_NEAR(cmbs__calc_pi_more(&l.w, CMBS_CALC_INTEREST, 0, 0, 0), 500 + 1e5 / 360, 1e-9);
  }
  {
    loan l; // adjustable level: the share of the level payment that is due
    l.w.fx.w_amort_type = 2;
    l.w.fx.w_pmt_frac = 0.8;
    EXPECT_NEAR(cmbs__calc_pi_more(&l.w, CMBS_CALC_INTEREST, 0, 0, 0),
                0.8 * annuity(1e5, 0.005, 360), 1e-8);
  }
  {
    loan l; // pass-through of the given payment, at least the interest without negative amortisation
    l.w.fx.w_amort_type = 15;
    l.w.fx.w_pmt_given = 300;
    EXPECT_NEAR(cmbs__calc_pi_more(&l.w, CMBS_CALC_INTEREST, 0, 0, 0), 500, 1e-9);
    l.w.fx.w_negam_type = 1;
    EXPECT_NEAR(cmbs__calc_pi_more(&l.w, CMBS_CALC_INTEREST, 0, 0, 0), 300, 1e-9);
  }
  {
    loan l; // a residual balance bears interest only
    l.w.fx.w_resid_bal = 20000;
    EXPECT_NEAR(cmbs__calc_pi_more(&l.w, CMBS_CALC_INTEREST, 0, 0, 0),
                annuity(80000, 0.005, 360) + 20000 * 0.005, 1e-8);
  }
  {
    loan l; // quarterly payments: 120 payments at the quarter's rate, a quarter's interest
    l.w.fx.w_nonmonthly = 1;
    l.w.fx.w_months_per_pay = 3;
    EXPECT_NEAR(cmbs__calc_pi_more(&l.w, CMBS_CALC_INTEREST, 0, 0, 0),
                annuity(1e5, 0.015, 120), 1e-8);
  }
}

TEST(ScheduledPayment, SchedulesAndSteppedLoans) {
  {
    loan l; // a schedule loan pays the entry within the schedule, the balance past it
    double sched[] = {0, 1000, 2000, 3000};
    l.w.fx.w_amort_type = 5;
    l.w.w_vsched = sched;
    l.w.fx.w_nsched = 3;
    l.w.fx.w_per = 2;
    EXPECT_NEAR(cmbs__calc_pi_more(&l.w, CMBS_CALC_INTEREST, 0, 0, 0), 500 + 2000, 1e-9);
    l.w.fx.w_per = 3;
    EXPECT_NEAR(cmbs__calc_pi_more(&l.w, CMBS_CALC_INTEREST, 7, 0, 0), 500 + 1e5 + 7 + 1e-10,
                1e-9);
    l.w.fx.w_coupvec_mode = 2; // with a final pay-off entry
    EXPECT_NEAR(cmbs__calc_pi_more(&l.w, CMBS_CALC_INTEREST, 7, 0, 0), 500 + 3000, 1e-9);
    l.w.fx.w_amort_type = 9; // without interest
    l.w.fx.w_per = 1;
    EXPECT_NEAR(cmbs__calc_pi_more(&l.w, CMBS_CALC_INTEREST, 0, 0, 0), 1000, 1e-9);
  }
  {
    loan l; // a stepped loan driven by its coupon schedule, at schedule age 10 (age 9, period 1)
    double coupvec[12] = {};
    l.w.fx.w_coupvec_mode = 1;
    l.w.w_vcoupvec = coupvec;
    l.w.fx.w_ncoupvec = 11;
    l.w.fx.w_loan_age = 9;
    coupvec[10] = 9999999.0;
    EXPECT_NEAR(cmbs__calc_pi_more(&l.w, CMBS_CALC_INTEREST, 0, 0, 0), 500, 1e-9)
        << "9999999 pays interest only";
    coupvec[10] = 35000; // straight line ending at age 5000: 5000 - 9 - 1 + 1 payments
    EXPECT_NEAR(cmbs__calc_pi_more(&l.w, CMBS_CALC_INTEREST, 0, 0, 0), 500 + 1e5 / 4991.0, 1e-9);
    coupvec[10] = -369; // a level loan ending at age 369: 360 payments (the sign is ignored)
    EXPECT_NEAR(cmbs__calc_pi_more(&l.w, CMBS_CALC_INTEREST, 0, 0, 0), annuity(1e5, 0.005, 360),
                1e-8);
  }
}

TEST(ScheduledPayment, FractionalTermsInterpolateBetweenWholeTerms) {
  // The shorter term's payment is weighted by the fractional part.
  const double whole10 = cmbs_calc_level_pmt_with_deferint(nullptr, 1000, 100, 0.01, 10, 10, 0);
  const double whole11 = cmbs_calc_level_pmt_with_deferint(nullptr, 1000, 100, 0.01, 11, 11, 0);
  EXPECT_NEAR(cmbs_calc_level_pmt_with_deferint(nullptr, 1000, 100, 0.01, 10.25, 0, 0),
              0.25 * whole10 + 0.75 * whole11, 1e-12);
  EXPECT_GT(whole10, whole11);
  // Even instalments of the deferred part beside the level payment of the rest.
  EXPECT_NEAR(cmbs_calc_level_pmt_with_deferint(nullptr, 1000, 100, 0.01, 10, 10, 1),
              annuity(900, 0.01, 10) + 10.0, 1e-12);
  // Held deferred interest: the level payment of the amortising part alone.
  EXPECT_NEAR(cmbs_calc_level_pmt_with_deferint(nullptr, 1000, 100, 0.01, 10, 10, 3),
              annuity(900, 0.01, 10), 1e-12);
}

TEST(GraduatedPayment, PresentValueOfTheSteps) {
  // 100,000 at 6% over 360 months, graduating 7.5% a year for two years: months 1-12 pay P,
  // 13-24 P x 1.075 and 25-360 P x 1.075^2. P = balance / the PV of that stream.
  mb block{};
  block.hd.mb_age_offset = 24;
  block.hd.mb_grad_rate = 7.5;
  loan l;
  l.w.fx.w_amort_type = 3;
  const double v = 1.0 / 1.005, g = 1.075;
  double pv = 0;
  for (int m = 1; m <= 360; ++m) pv += std::pow(v, m) * (m <= 12 ? 1.0 : m <= 24 ? g : g * g);
  EXPECT_NEAR(mbs_calc_gpm_pi(&block, &l.w), 1e5 / pv, 1e-7);
  EXPECT_EQ(l.w.fx.w_per, 1) << "the period is restored";
  EXPECT_EQ(l.w.fx.w_balance, 1e5) << "the balance is restored";
  // Past its graduation the loan pays the plain level payment.
  l.w.fx.w_loan_age = 30;
  l.w.fx.w_remterm = 330;
  EXPECT_NEAR(mbs_calc_gpm_pi(&block, &l.w), annuity(1e5, 0.005, 330), 1e-7);
  l.w.fx.w_per = 331;
  EXPECT_EQ(mbs_calc_gpm_pi(&block, &l.w), 0.0) << "no payments left";
}

TEST(DeferredInterest, InstalmentsAndScheduleFractions) {
  mb_work w{};
  double sched[] = {0, 0.25, 0.5};
  w.fx.w_deferint.di_vsched = sched;
  w.fx.w_deferint.di_nsched = 3;
  EXPECT_EQ(cmbs_deferint_repay_sched_val(&w, 0), 0.25) << "period 0 reads entry 1";
  EXPECT_EQ(cmbs_deferint_repay_sched_val(&w, 2), 0.5);
  EXPECT_EQ(cmbs_deferint_repay_sched_val(&w, 3), 1.0) << "past the schedule all of it";
  w.fx.w_deferint.di_bal = 1200;
  w.fx.w_remterm = 12;
  w.fx.w_deferint.di_method = 1;
  EXPECT_EQ(cmbs_calc_deferint_repay_installment(nullptr, &w, 1), 100.0);
  w.fx.w_deferint.di_hold_per = 3;
  EXPECT_EQ(cmbs_calc_deferint_repay_installment(nullptr, &w, 2), 0.0) << "before the hold";
  w.fx.w_deferint.di_method = 3;
  EXPECT_EQ(cmbs_calc_deferint_repay_installment(nullptr, &w, 1), 300.0);
  w.fx.w_deferint.di_method = 7;
  EXPECT_EQ(cmbs_calc_deferint_repay_installment(nullptr, &w, 1), 0.0);
}

} // namespace

namespace {

TEST(TieredPayment, FirstPaymentOnTheTierRate) {
  // A new loan whose first payment is computed on a tier rate of 4% net (4.5% gross with the
  // servicing) while the note rate is 6%: the level payment of the tier rate over the term,
  // scaled from the nominal balance after one month at the note rate.
  mb block{};
  block.hd.mb_grad_rate = 7.5;
  block.hd.mb_grad_rate2 = 4.0;
  loan l;
  l.w.fx.w_amort_type = 4;
  l.w.fx.w_serv_rate = 0.5;
  const double tier = annuity(1e9, 4.5 / 1200, 360);
  const double after_one = 1e9 - (tier - 1e9 * 0.005);
  EXPECT_NEAR(mbs_calc_tpm_pi(&block, &l.w), tier * 1e5 / after_one, 1e-7);
  EXPECT_EQ(l.w.fx.w_gross_rate, 6.0) << "the note rate is restored";
  EXPECT_DOUBLE_EQ(l.w.fx.w_gross_mrate, 0.005);
  EXPECT_EQ(l.w.fx.w_remterm, 360);
  EXPECT_EQ(l.w.fx.w_balance, 1e5);
  l.w.fx.w_per = 361;
  EXPECT_EQ(mbs_calc_tpm_pi(&block, &l.w), 0.0) << "no payments left";
}

} // namespace
