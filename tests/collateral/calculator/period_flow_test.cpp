// The one-period loan cash flow run to pay-off by the multi-period driver, against recursions
// written here: a level payment on the remaining balance and term, the monthly prepayment
// rate SMM = 1 - (1 - CPR)^(1/12) on the balance after scheduled principal, the PSA ramp
// (0.2% CPR a month of age up to 6% at month 30, times the PSA speed), an interest-only
// start, a balloon and quarterly payments.
#include "collateral/calculator/period_flow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "collateral/calculator/calcflows.h"
#include "collateral/calculator/conversions.h"
#include "collateral/calculator/period_tests.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"
#include "loan_fixture.h"

namespace {

using namespace loan_test;

double psa_cpr(double speed, int age) { return std::min(age, 30) * 0.2 * speed / 100; }

// One period of the expected schedule.
struct Expected {
  double interest, principal, sched, balance;
};

struct Case {
  const char *name;
  uint8_t prp_type;
  double prp_rate;
  int16_t amort_start; // schedule age at which amortisation starts (0: from the start)
  int16_t balloon_age; // 0: none
  bool psa;
};

// The recursion: each payment is the level payment of the remaining balance over the
// remaining term; prepayments act on the balance after scheduled principal.
std::vector<Expected> expected_monthly(const Case &c) {
  std::vector<Expected> out(1);
  const double r = kGross / 1200;
  double bal = kBalance;
  for (int p = 1; p <= kTerm && bal > 0; ++p) {
    const bool io = c.amort_start >= 2 && p < c.amort_start;
    const double pmt = io ? bal * r : annuity_pmt(bal, r, kTerm - p + 1);
    double sched = pmt - bal * r;
    const double cpr = c.psa ? psa_cpr(c.prp_rate, p) : c.prp_rate;
    const double smm = c.prp_type ? smm_of_cpr(cpr) : 0.0;
    double prepaid = (bal - sched) * smm;
    // The balloon pays the whole balance as scheduled principal.
    if (c.balloon_age && p == c.balloon_age) {
      sched = bal;
      prepaid = 0;
    }
    const double end = bal - sched - prepaid;
    out.push_back({bal * (kGross - kServ) / 1200, sched + prepaid, sched, end < 1e-6 ? 0 : end});
    bal = end < 1e-6 ? 0 : end;
  }
  return out;
}

bool near(double got, double want) {
  return std::fabs(got - want) <= 1e-8 * std::max(std::fabs(want), 1.0);
}

TEST(PeriodFlow, MonthlyLoansMatchTheirRecursion) {
  const Case cases[] = {
      {"CPR 6", CMBS_PRP_CPR, 6, 0, 0, false},
      {"CPR 0: the level annuity", CMBS_PRP_CPR, 0, 0, 0, false},
      {"no prepayment type", CMBS_PRP_NONE, 0, 0, 0, false},
      {"100 PSA", CMBS_PRP_PSA, 100, 0, 0, true},
      {"200 PSA", CMBS_PRP_PSA, 200, 0, 0, true},
      {"interest only for 24 months, then level at CPR 6", CMBS_PRP_CPR, 6, 25, 0, false},
      {"balloon at age 84, CPR 6", CMBS_PRP_CPR, 6, 0, 84, false},
  };
  for (const Case &c : cases) {
    Loan loan;
    mb_head &h = loan.block.hd;
    h.mb_prp_type = c.prp_type;
    h.mb_prp_rate = c.prp_rate;
    h.mb_amort_start_age = c.amort_start;
    h.mb_balloon_age = c.balloon_age;
    const std::vector<Expected> want = expected_monthly(c);
    const int last = static_cast<int>(want.size()) - 1;
    const int32_t n = cmbs__calcflows_limited(&loan.block, kTerm, kTerm + 1);
    ASSERT_EQ(n, last) << c.name;
    int bad = 0;
    for (int p = 1; p <= last && bad < 3; ++p) {
      const mb &b = loan.block;
      const bool ok = near(b.mb_vinterest[p], want[p].interest) &&
                      near(b.mb_vprincipal[p], want[p].principal) &&
                      near(b.mb_vschedprincipal[p], want[p].sched) &&
                      near(b.mb_vbalance[p], want[p].balance) &&
                      near(b.mb_vcashflow[p], want[p].interest + want[p].principal);
      if (!ok) {
        ++bad;
        ADD_FAILURE() << c.name << " period " << p << ": interest " << b.mb_vinterest[p] << " vs "
                      << want[p].interest << ", principal " << b.mb_vprincipal[p] << " vs "
                      << want[p].principal << ", scheduled " << b.mb_vschedprincipal[p]
                      << " vs " << want[p].sched << ", balance " << b.mb_vbalance[p] << " vs "
                      << want[p].balance;
      }
    }
    EXPECT_EQ(loan.block.mb_vbalance[last], 0.0) << c.name << ": paid off in its last period";
    EXPECT_EQ(loan.block.mb_vprincipal[last + 1], 0.0) << c.name << ": cleared after pay-off";
    EXPECT_EQ(loan.block.hd.mb_ready, 1) << c.name;
  }
}

// Type 17: a vector of curve speeds while it lasts, then the pool's curve (here the PSA ramp
// of a pool without a curve of its own) at the last speed for the rest of the run. A vector of
// twelve months at 200% of the curve therefore projects exactly as 200 PSA.
TEST(PeriodFlow, CurveSpeedVectorThenTheCurve) {
  Loan loan;
  std::vector<double> speeds(13, 200.0);
  mb_head &h = loan.block.hd;
  h.mb_prp_type = CMO_PRP_PPC;
  h.mb_vprprate = speeds.data();
  h.mb_prp_vlen = 12;
  const std::vector<Expected> want =
      expected_monthly(Case{"200 PSA", CMBS_PRP_PSA, 200, 0, 0, true});
  ASSERT_EQ(cmbs__calcflows_limited(&loan.block, kTerm, kTerm + 1), kTerm);
  for (int p = 1; p <= kTerm; ++p)
    ASSERT_TRUE(near(loan.block.mb_vprincipal[p], want[p].principal))
        << "period " << p << ": " << loan.block.mb_vprincipal[p] << " vs " << want[p].principal;
  EXPECT_EQ(loan.work.fx.w_prp_type, CMO_PRP_FCN) << "past the ramp the rate is kept";
}

// Quarterly payments: interest accrues monthly and is paid with principal every third month;
// the prepayment of a payment month compounds three monthly rates.
TEST(PeriodFlow, QuarterlyLoanMatchesItsRecursion) {
  Loan loan;
  mb_head &h = loan.block.hd;
  h.mb_pay_freq = 4;
  h.mb_months_to_pay = 3;
  h.mb_prp_type = CMBS_PRP_CPR;
  h.mb_prp_rate = 6;
  const double rq = 3 * kGross / 1200;
  const double smm3 = 1 - std::pow(1 - smm_of_cpr(6), 3);
  ASSERT_EQ(cmbs__calcflows_limited(&loan.block, kTerm, kTerm + 1), kTerm);
  double bal = kBalance;
  for (int p = 1; p <= kTerm; ++p) {
    const mb &b = loan.block;
    if (p % 3) {
      EXPECT_EQ(b.mb_vprincipal[p], 0.0) << p;
      EXPECT_EQ(b.mb_vinterest[p], 0.0) << p;
      EXPECT_TRUE(near(b.mb_vbalance[p], bal)) << p;
      continue;
    }
    const int k = p / 3;
    const double sched = annuity_pmt(bal, rq, 120 - k + 1) - bal * rq;
    const double prepaid = (bal - sched) * smm3;
    EXPECT_TRUE(near(b.mb_vinterest[p], bal * 3 * (kGross - kServ) / 1200)) << p;
    EXPECT_TRUE(near(b.mb_vprincipal[p], sched + prepaid)) << p;
    bal -= sched + prepaid;
    if (bal < 1e-6) bal = 0;
    EXPECT_TRUE(near(b.mb_vbalance[p], bal)) << p;
  }
}

int32_t do_nothing(cmop, pool *, mb *, int32_t, double *, int32_t) { return 0; }

// Plain level-pay periods take a short road of their own; a do-nothing callback keeps every
// period on the general steps. Both must give the same results, bit for bit, in every vector
// and in the work record the run leaves.
TEST(PeriodFlow, PlainLevelPayEqualsTheGeneralStepsBitForBit) {
  struct Plain {
    const char *name;
    uint8_t prp_type;
    double prp_rate;
    int16_t amort_start;
    int16_t age;
    uint8_t prp_basis;
    uint8_t accr_flags;
    double first_frac;
    double prin_pct;
  };
  const Plain cases[] = {
      {"CPR 6", CMBS_PRP_CPR, 6, 0, 0, 0, 0, 0, 100},
      {"CPR 0", CMBS_PRP_CPR, 0, 0, 0, 0, 0, 0, 100},
      {"no prepayment type", CMBS_PRP_NONE, 0, 0, 0, 0, 0, 0, 100},
      {"200 PSA: a ramp, then a kept rate", CMBS_PRP_PSA, 200, 0, 0, 0, 0, 0, 100},
      {"interest only for 24 months, then level", CMBS_PRP_CPR, 6, 25, 0, 0, 0, 0, 100},
      {"seasoned 100 months", CMBS_PRP_CPR, 9, 0, 100, 0, 0, 0, 100},
      {"prepayment basis 5", CMBS_PRP_CPR, 6, 0, 0, 5, 0, 0, 100},
      {"half a first month", CMBS_PRP_CPR, 6, 0, 0, 0, 3, 0.5, 100},
      {"a 40% share of the loan", CMBS_PRP_CPR, 6, 0, 0, 0, 0, 0, 40},
  };
  for (const Plain &c : cases) {
    Loan plain, general;
    for (Loan *l : {&plain, &general}) {
      mb_head &h = l->block.hd;
      h.mb_prp_type = c.prp_type;
      h.mb_prp_rate = c.prp_rate;
      h.mb_amort_start_age = c.amort_start;
      h.mb_age = c.age;
      h.mb_prp_basis = c.prp_basis;
      h.mb_accr_flags = c.accr_flags;
      h.mb_first_frac = c.first_frac;
      h.mb_prin_pct = c.prin_pct;
    }
    general.block.hd.mb_user_1per_fcn = do_nothing;
    const int32_t n = cmbs__calcflows_limited(&plain.block, kTerm, kTerm + 1);
    ASSERT_EQ(cmbs__calcflows_limited(&general.block, kTerm, kTerm + 1), n) << c.name;
    ASSERT_GT(n, 0) << c.name;
    for (size_t v = 0; v < plain.store.size(); ++v)
      for (int p = 0; p <= kTerm + 1; ++p)
        ASSERT_EQ(plain.store[v][p], general.store[v][p]) << c.name << ", vector " << v << ", "
                                                           << p;
    const mb_work_fixed &a = plain.work.fx, &b = general.work.fx;
    EXPECT_EQ(a.w_balance, b.w_balance) << c.name;
    EXPECT_EQ(a.w_pmt, b.w_pmt) << c.name;
    EXPECT_EQ(a.w_pmt_factor, b.w_pmt_factor) << c.name;
    EXPECT_EQ(a.w_perf_frac, b.w_perf_frac) << c.name;
    EXPECT_EQ(a.w_pmt_given2, b.w_pmt_given2) << c.name;
    EXPECT_EQ(a.w_smm, b.w_smm) << c.name;
    EXPECT_EQ(a.w_per, b.w_per) << c.name;
  }
}

// Answers code 11: a floor on the balance after prepayment, then a cap on the prepaid amount
// (0: that limit is not given).
struct Limits {
  double floor = 0, cap = 0;
};
int32_t limits(cmop deal, pool *, mb *, int32_t code, double *value, int32_t) {
  const auto *l = reinterpret_cast<const Limits *>(deal);
  if (code != 11 || !value) return 0;
  const double given = *value == 0.0 ? l->floor : l->cap;
  if (given == 0) return 0;
  *value = given;
  return 1;
}

// A penalty schedule by loan age: locked out for 12 months, 3 points for the next 12, open
// afterwards. Expected figures: the level payment on the remaining balance and term at CPR 6
// (a CPR-kind type), no prepayment where the period may not prepay, and 3% of the prepaid
// amount paid with the interest in the points months.
TEST(PeriodFlow, LockoutsAndPenaltiesOfThePeriod) {
  struct PenaltyCase {
    const char *reason;
    uint8_t prp_type;
    uint8_t ignore_lockout;
    Limits lim;
    bool prepay_locked;   // prepays in months 1 to 12
    bool prepay_points;   // prepays in months 13 to 24
  } cases[] = {
      {"CPR: locked, then points", CMBS_PRP_CPR, 0, {}, false, true},
      {"lockout ignored: prepays from the start", CMBS_PRP_CPR, 1, {}, true, true},
      {"CPY: bound to open and points months", CMBS_PRP_CPY, 0, {}, false, true},
      {"CPP: bound to open months, also with its kept rate", CMBS_PRP_CPP, 0, {}, false, false},
      {"a floor above every balance stops prepayments", CMBS_PRP_CPR, 0, {1e9, 0}, false, false},
  };
  const double r = kGross / 1200, s = smm_of_cpr(6);
  for (const PenaltyCase &c : cases) {
    Loan loan;
    mb_head &h = loan.block.hd;
    std::vector<int32_t> codes(kTerm + 1, CMBS_PPEN_OPEN);
    std::vector<double> points(kTerm + 1, 0.0);
    for (int a = 1; a <= 12; ++a) codes[a] = CMBS_PPEN_LOCKOUT;
    for (int a = 13; a <= 24; ++a) {
      codes[a] = CMBS_PPEN_POINTS;
      points[a] = 0.03;
    }
    h.mb_nppterms = kTerm;
    h.mb_vppcodes = codes.data();
    h.mb_vpppoints = points.data();
    h.mb_ppen_cb = 2;
    loan.block.mb_vprepaypenalty = loan.vect();
    h.mb_prp_type = c.prp_type;
    h.mb_prp_rate = 6;
    h.mb_ignore_lockout = c.ignore_lockout;
    if (c.lim.floor != 0 || c.lim.cap != 0) {
      h.mb_user_1per_fcn = limits;
      h.mb_user_cmop = reinterpret_cast<cmop>(const_cast<Limits *>(&c.lim));
    }
    ASSERT_EQ(cmbs__calcflows_limited(&loan.block, kTerm, kTerm + 1), kTerm) << c.reason;
    double bal = kBalance;
    for (int p = 1; p <= 36; ++p) {
      const double S = annuity_pmt(bal, r, kTerm - p + 1) - bal * r;
      const bool may = p <= 12 ? c.prepay_locked : p <= 24 ? c.prepay_points : !c.lim.floor;
      const double P = may ? (bal - S) * s : 0.0;
      const double pen = p > 12 && p <= 24 ? 0.03 * P : 0.0;
      const mb &b = loan.block;
      ASSERT_TRUE(near(b.mb_vprincipal[p], S + P))
          << c.reason << ", period " << p << ": " << b.mb_vprincipal[p] << " vs " << S + P;
      ASSERT_TRUE(near(b.mb_vprepaypenalty[p], pen)) << c.reason << ", period " << p;
      ASSERT_TRUE(near(b.mb_vinterest[p], bal * (kGross - kServ) / 1200 + pen))
          << c.reason << ", period " << p;
      bal -= S + P;
    }
  }
}

// A cap on the prepaid amount, and the per-unit mode that prices the penalty apart and
// prepays nothing in the cash flow.
TEST(PeriodFlow, PrepaymentCapAndPerUnitPenalties) {
  std::vector<int32_t> codes(kTerm + 1, CMBS_PPEN_POINTS);
  std::vector<double> points(kTerm + 1, 0.02);
  const double r = kGross / 1200;
  {
    Loan loan;
    Limits lim{0, 100.0};
    mb_head &h = loan.block.hd;
    h.mb_nppterms = kTerm;
    h.mb_vppcodes = codes.data();
    h.mb_vpppoints = points.data();
    h.mb_prp_type = CMBS_PRP_CPR;
    h.mb_prp_rate = 6;
    h.mb_user_1per_fcn = limits;
    h.mb_user_cmop = reinterpret_cast<cmop>(&lim);
    ASSERT_EQ(cmbs__calcflows_limited(&loan.block, kTerm, 2), 2);
    const double S = annuity_pmt(kBalance, r, kTerm) - kBalance * r;
    EXPECT_TRUE(near(loan.block.mb_vprincipal[1], S + 100.0)) << "the prepaid amount is capped";
  }
  {
    Loan loan;
    mb_head &h = loan.block.hd;
    h.mb_nppterms = kTerm;
    h.mb_vppcodes = codes.data();
    h.mb_vpppoints = points.data();
    h.mb_ppen_record_only = 1;
    h.mb_prp_type = CMBS_PRP_CPR;
    h.mb_prp_rate = 6;
    ASSERT_EQ(cmbs__calcflows_limited(&loan.block, kTerm, 2), 2);
    const double S = annuity_pmt(kBalance, r, kTerm) - kBalance * r;
    EXPECT_TRUE(near(loan.block.mb_vprincipal[1], S)) << "nothing prepaid in per-unit mode";
    EXPECT_TRUE(near(loan.block.mb_vinterest[1], kBalance * (kGross - kServ) / 1200))
        << "no penalty paid";
  }
}

// Rates of the original balance (type 22: an SMM of the original balance) prepay that share of
// the original balance each period; rates of the beginning balance (type 26) that share of
// the beginning balance, and a rate of 100% prepays it whole in place of its scheduled
// principal; past the end of the vector its last usable entry holds. Figures by hand from the
// level payment on the remaining balance and term.
TEST(PeriodFlow, PrepaymentsOfTheOriginalAndBeginningBalance) {
  const struct {
    const char *reason;
    uint8_t type;
    double pct;
    bool of_original;
    int16_t vlen;
  } cases[] = {
      {"1% of the original balance", CMO_PRP_ORIGSMM, 1.0, true, kTerm},
      {"2% of the beginning balance", CMO_PRP_ORIGAGGSMM, 2.0, false, kTerm},
      {"2% of the beginning balance from a 3-month vector", CMO_PRP_ORIGAGGSMM, 2.0, false, 3},
      {"100% of the beginning balance", CMO_PRP_ORIGAGGSMM, 100.0, false, kTerm},
  };
  const double r = kGross / 1200;
  for (const auto &c : cases) {
    Loan loan;
    mb_head &h = loan.block.hd;
    std::vector<double> rates(kTerm + 1, c.pct);
    h.mb_prp_type = c.type;
    h.mb_vprprate = rates.data();
    h.mb_prp_vlen = c.vlen;
    const int32_t n = cmbs__calcflows_limited(&loan.block, kTerm, kTerm + 1);
    double bal = kBalance;
    for (int p = 1; p <= 24 && bal > 0; ++p) {
      const double S = annuity_pmt(bal, r, kTerm - p + 1) - bal * r;
      const double P = c.of_original ? std::min(c.pct / 100 * kBalance, bal - S)
                                     : c.pct / 100 * bal;
      const double paid = c.pct == 100.0 ? bal : S + P;
      ASSERT_TRUE(near(loan.block.mb_vprincipal[p], paid))
          << c.reason << ", period " << p << ": " << loan.block.mb_vprincipal[p] << " vs "
          << paid;
      if (c.pct == 100.0) {
        EXPECT_EQ(loan.block.mb_vschedprincipal[p], 0.0) << "scheduled principal prepays";
      }
      bal -= paid;
    }
    if (c.pct == 100.0) {
      EXPECT_EQ(n, 1) << c.reason;
    }
  }
}

// A coupon schedule by loan age drives the payment: interest only where it holds 9999999
// (ages 1 to 12), then a payment count of 360 that recomputes the level payment over the
// 348 payments left; past the schedule's end (age 25 on) its last entry, a count, is not
// recomputed again and the level payment runs on. CPR 0; figures by hand.
TEST(PeriodFlow, CouponScheduleDrivesThePayment) {
  Loan loan;
  std::vector<double> sched(25, 360.0);
  for (int age = 0; age <= 12; ++age) sched[age] = 9999999.0;
  mb_head &h = loan.block.hd;
  h.mb_coupvec_mode = 1;
  h.mb_vcoupvec = sched.data();
  h.mb_ncoupvec = static_cast<int16_t>(sched.size());
  ASSERT_EQ(cmbs__calcflows_limited(&loan.block, kTerm, kTerm + 1), kTerm);
  const double r = kGross / 1200;
  double bal = kBalance;
  for (int p = 1; p <= kTerm; ++p) {
    const double S = p <= 12 ? 0.0 : annuity_pmt(bal, r, kTerm - p + 1) - bal * r;
    ASSERT_TRUE(near(loan.block.mb_vprincipal[p], S))
        << "period " << p << ": " << loan.block.mb_vprincipal[p] << " vs " << S;
    ASSERT_TRUE(near(loan.block.mb_vinterest[p], bal * (kGross - kServ) / 1200)) << p;
    bal -= S;
  }
  EXPECT_EQ(loan.block.mb_vbalance[kTerm], 0.0);
}

// A block replaying a saved schedule (amortisation kind 5 with the use-saved flag) pays entry p
// of the saved principal and interest vectors, each times the loan's performing fraction f,
// which falls by 1 - SMM a month; prepayments act on the balance after scheduled principal. The
// schedule, not the balance, decides what is paid: the last entry is paid as it stands, so
// entries that sum below the balance leave the rest unpaid at the schedule's end, and a last
// entry above what is left is paid whole. The coupon, the servicing rate and the level payment
// play no part. Without the flag, kind 5 is an ordinary level loan again.
TEST(PeriodFlow, SavedScheduleReplaysItsAmounts) {
  std::vector<double> interest = {0, 900, 500, 200};
  const struct {
    const char *why;
    double cpr;  // percent
    double last; // the last principal entry; the two before it are 50,000 and 30,000
    bool use_saved;
  } cases[] = {
      {"no prepayment: the saved amounts as they stand", 0.0, 20000.0, true},
      {"CPR 6: scaled by the performing fraction", 6.0, 20000.0, true},
      {"entries below the balance leave the rest unpaid", 0.0, 15000.0, true},
      {"the same under prepayments", 6.0, 15000.0, true},
      {"a last entry above what is left is paid whole", 0.0, 24000.0, true},
      {"the same under prepayments", 6.0, 24000.0, true},
      {"without the flag: a level loan", 0.0, 20000.0, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<double> principal = {0, 50000, 30000, c.last};
    Loan loan;
    mb_head &h = loan.block.hd;
    h.mb_prp_type = CMBS_PRP_CPR;
    h.mb_prp_rate = c.cpr;
    h.mb_amort_type = 5;
    h.mb_use_saved_sched = c.use_saved ? 1 : 0;
    h.mb_saved_sched_n = h.mb_saved_sched_n2 = 3;
    h.mb_saved_vprincipal = principal.data();
    h.mb_saved_vinterest = interest.data();
    if (!c.use_saved) {
      ASSERT_EQ(cmbs__calcflows_limited(&loan.block, kTerm, kTerm + 1), kTerm);
      const double r = kGross / 1200;
      EXPECT_TRUE(near(loan.block.mb_vprincipal[1], annuity_pmt(kBalance, r, kTerm) - kBalance * r));
      continue;
    }
    h.mb_serv_rate = 0.0;
    h.mb_age = static_cast<int16_t>(kTerm - 3);
    ASSERT_EQ(cmbs__calcflows_limited(&loan.block, kTerm, kTerm + 1), 3);
    const double smm = smm_of_cpr(c.cpr);
    double bal = kBalance, f = 1.0;
    for (int p = 1; p <= 3; ++p) {
      SCOPED_TRACE(p);
      const double S = principal[p] * f;
      const double prepaid = std::max(bal - S, 0.0) * smm;
      EXPECT_TRUE(near(loan.block.mb_vinterest[p], interest[p] * f)) << loan.block.mb_vinterest[p];
      EXPECT_TRUE(near(loan.block.mb_vschedprincipal[p], S)) << loan.block.mb_vschedprincipal[p];
      EXPECT_TRUE(near(loan.block.mb_vprincipal[p], S + prepaid)) << loan.block.mb_vprincipal[p];
      bal = std::max(bal - S, 0.0) - prepaid;
      f *= 1.0 - smm;
    }
    EXPECT_TRUE(near(loan.block.mb_vbalance[3], bal)) << loan.block.mb_vbalance[3] << " vs " << bal;
  }
}

// The period results at the edges of a run.
TEST(PeriodFlow, EdgesOfARun) {
  {
    Loan loan;
    loan.block.hd.mb_orig_term = 12;
    for (int p = 1; p <= 12; ++p) EXPECT_EQ(cmbs_calcflow_one_per(&loan.block), 0) << p;
    EXPECT_EQ(cmbs_calcflow_one_per(&loan.block), CMBS_PER_ENDED) << "past the term";
  }
  {
    Loan loan;
    loan.block.hd.mb_pay_freq = 0;
    EXPECT_EQ(cmbs_calcflow_one_per(&loan.block), 6) << "no payment frequency";
    loan.block.hd.mb_ready = 1;
    EXPECT_EQ(cmbs__calcflows_limited(&loan.block, kTerm, kTerm), CMBS_RUN_FAILED);
  }
  {
    Loan loan;
    loan.block.hd.mb_age = 400;
    EXPECT_EQ(cmbs_calcflow_one_per(&loan.block), 5) << "negative remaining term";
  }
  {
    Loan loan;
    loan.block.hd.mb_ready = 0;
    EXPECT_EQ(cmbs__calcflows_limited(&loan.block, kTerm, kTerm), CMBS_RUN_NOT_READY);
  }
  {
    Loan loan;
    EXPECT_EQ(cmbs__calcflows_limited(&loan.block, kTerm, 0), 0) << "limit 0";
    EXPECT_EQ(loan.block.hd.mb_ready, 1);
    EXPECT_EQ(cmbs__calcflows_limited(&loan.block, kTerm, 7), 7) << "limit 7";
  }
  {
    Loan loan;
    loan.block.hd.mb_balance = 0;
    EXPECT_EQ(cmbs__calcflows_limited(&loan.block, kTerm, kTerm), CMBS_RUN_PAID_AT_ONE);
  }
  {
    // More than 12 payments a year: a payment interval of one month, no division by zero.
    Loan loan;
    loan.block.hd.mb_pay_freq = 24;
    loan.block.hd.mb_months_to_pay = 1;
    EXPECT_EQ(cmbs__calcflows_limited(&loan.block, kTerm, kTerm + 1), kTerm);
    EXPECT_EQ(loan.block.mb_vbalance[kTerm], 0.0);
  }
  {
    // A horizon above the block's size stays inside its per-period cells: the run ends at
    // the block's last cell with the balance left, and the history cells keep their values.
    Loan loan;
    loan.block.hd.mb_orig_term = 600;
    loan.block.hd.mb_max_per = 600;
    for (int i = kSize + 1; i < kSize + CMO_VECT_TAIL; ++i) loan.block.mb_vbalance[i] = -7.0;
    EXPECT_EQ(cmbs__calcflows_limited(&loan.block, 600, 601), kSize - 1);
    EXPECT_GT(loan.block.hd.mb_end_bal, 0.01);
    for (int i = kSize + 1; i < kSize + CMO_VECT_TAIL; ++i)
      EXPECT_EQ(loan.block.mb_vbalance[i], -7.0) << "cell " << i;
  }
}

} // namespace
