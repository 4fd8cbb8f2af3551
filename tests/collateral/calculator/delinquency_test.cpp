// The delinquency transition through the period flow: 10% of each period's scheduled
// principal, interest and servicing goes delinquent, a curve of 0.1, 0.2 and 0.1 brings 40% of
// it back one, two and three months later, and the other 60% defaults at once (no marker) or,
// with the marker -2, prepays at the period's rate and is capitalised (defaulting at
// maturity). Expected figures come from the level annuity at CPR 6 written here, with the
// delinquent amounts booked by hand; every period the balance vector falls by the principal
// paid and the principal lost. A servicer that advances half of the delinquent principal and
// interest (and keeps its fee on half the servicing) leaves half of each delinquent.
#include "collateral/calculator/delinquency.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "collateral/calculator/advancing.h"
#include "collateral/calculator/calcflows.h"
#include "collateral/calculator/conversions.h"
#include "collateral/calculator/loan_callback.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/opened_deal.h"
#include "loan_fixture.h"
#include "symbols/collateral/simple_loan_symbols.h"

namespace {

using namespace loan_test;

constexpr double kRate = 10.0;           // transition rate, percent a period
constexpr double kCurve[] = {0.1, 0.2, 0.1}; // fractions back after 1, 2 and 3 months
constexpr int kBack = 3;
constexpr double kCpr = 6.0;

double smm() { return smm_of_cpr(kCpr); }

// A level loan at CPR 6 with losses on and no defaults of its own, a transition rate of 10%
// and the curve, ended by `marker` when it is not 0.
struct TransitionLoan : Loan {
  explicit TransitionLoan(double marker) {
    for (double **v : {&block.mb_vlossprincipal, &block.mb_vrecovprincipal,
                       &block.mb_vservfeeamt, &block.mb_vdefaultamt})
      *v = vect();
    block.loss = &block;
    mb_head &h = block.hd;
    h.mb_prp_type = CMBS_PRP_CPR;
    h.mb_prp_rate = kCpr;
    h.mb_frac_mode = 0;
    h.mb_max_per = kTerm + 10;
    h.mb_vcurve = vect();
    for (int k = 1; k <= kBack; ++k) h.mb_vcurve[k] = kCurve[k - 1];
    h.mb_curve_n = kBack;
    if (marker != 0) h.mb_vcurve[++h.mb_curve_n] = marker;
    h.mb_vcurve_rate = vect();
    h.mb_vcurve_rate[1] = kRate;
    h.mb_curve_vlen = 1;
  }
  // Month buckets of the record's own, for runs without a deal to allocate them.
  void own_buckets() {
    for (double *&b : work.w_vlag3) b = vect();
    work.fx.w_nlag3 = static_cast<int16_t>(block.hd.mb_curve_n);
  }
};

// One period of the expected figures.
struct Expected {
  double principal, interest, servfee, loss, balance;
  // What the model record hears at code 22: the delinquent balance, principal and interest,
  // the principal and interest cures, and the principal capitalised into the balance.
  double dq_bal = 0, dq_prin = 0, dq_int = 0, cure_prin = 0, cure_int = 0, capitalised = 0;
};

// The loan by hand: the level payment on the remaining balance and term, SMM on the balance
// after scheduled principal, and the delinquent amounts booked by the period they went
// delinquent. With `capitalise` the 60% the curve does not bring back prepays at SMM and the
// rest joins the balance (in the last period it defaults); otherwise all of it defaults.
std::vector<Expected> by_hand(bool capitalise, double withheld = 1.0) {
  const double r = kGross / 1200, net = (kGross - kServ) / 1200, serv = kServ / 1200;
  const double v = kRate / 100 * withheld, s = smm();
  std::vector<double> dp(kTerm + kBack + 2), di(dp.size()), ds(dp.size());
  std::vector<Expected> out(1, Expected{0, 0, 0, 0, kBalance});
  double bal = kBalance;
  for (int p = 1; p <= kTerm + kBack; ++p) {
    double S = 0, P = 0, end = 0, N = 0, F = 0;
    if (p <= kTerm) {
      S = annuity_pmt(bal, r, kTerm - p + 1) - bal * r;
      const double E = bal - S;
      P = E * s;
      end = E - P;
      N = bal * net;
      F = bal * serv;
    }
    dp[p] = v * S;
    di[p] = v * N;
    ds[p] = v * F;
    double cure_p = 0, cure_i = 0, cure_s = 0, pending = 0;
    for (int k = 1; k <= kBack; ++k) {
      if (p - k >= 1) {
        cure_p += kCurve[k - 1] * dp[p - k];
        cure_i += kCurve[k - 1] * di[p - k];
        cure_s += kCurve[k - 1] * ds[p - k];
      }
      for (int j = k; j <= kBack; ++j) // went delinquent at p - (j - k), due at p + k
        if (p - (j - k) >= 1) pending += kCurve[j - 1] * dp[p - (j - k)];
    }
    const double rest = dp[p] * 0.6;
    double paid = S + P - dp[p] + cure_p, loss = rest, capitalised = 0;
    if (capitalise) {
      const double prepaid = rest * s;
      paid += prepaid;
      loss = 0;
      if (p < kTerm) capitalised = rest - prepaid;
      else loss = rest - prepaid;
      end += capitalised;
    }
    out.push_back({paid, N - di[p] + cure_i, F - ds[p] + cure_s, loss, end + pending,
                   kRate / 100 * bal, dp[p], di[p], cure_p, cure_i, capitalised});
    bal = end;
  }
  return out;
}

bool near(double got, double want) {
  return std::fabs(got - want) <= 1e-8 * std::max(std::fabs(want), 1.0);
}

// Runs the loan with its buckets from the deal's work-vector reallocation; the driver's result.
int32_t run_on_a_deal(TransitionLoan &loan) {
  OCMOMISC settings = zero_settings();
  OpenedDeal d;
  if (d.setup(&settings) != 0) return -100;
  loan.block.hd.mb_user_cmop = d.deal;
  int32_t n = -100;
  d.run([&] { n = cmbs__calcflows_limited(&loan.block, kTerm + 10, kTerm + 10); });
  for (double *&b : loan.work.w_vlag3) cmo_release(d.deal, b);
  loan.work.fx.w_nlag3 = 0;
  return n;
}

TEST(DelinquencyTransition, CurveSummingToFourTenths) {
  const struct Case {
    const char *reason;
    double marker;
    bool capitalise;
    double withheld; // share of the delinquent amounts the servicer does not advance
  } cases[] = {
      {"no marker: the 60% not brought back defaults at once", 0, false, 1.0},
      {"marker -2: the 60% prepays at SMM, the rest is capitalised", -2, true, 1.0},
      {"half advanced, no marker", 0, false, 0.5},
  };
  for (const Case &c : cases) {
    TransitionLoan loan(c.marker);
    if (c.withheld < 1) {
      loan.block.hd.mb_frac_mode = 1;
      loan.block.hd.mb_frac1 = loan.block.hd.mb_frac2 = c.withheld;
      for (int k : {CMBS_ADDL_ADVANCED_INT, CMBS_ADDL_ADVANCED_PRINC})
        loan.block.mb_vaddl[k] = loan.vect();
      loan.block.mb_addlvect_mask = 1 << CMBS_ADDL_ADVANCED_INT | 1 << CMBS_ADDL_ADVANCED_PRINC;
    }
    ASSERT_EQ(run_on_a_deal(loan), kTerm + kBack)
        << c.reason << ": the delinquencies of the last period come back after the term";
    const std::vector<Expected> want = by_hand(c.capitalise, c.withheld);
    if (c.withheld < 1) {
      const double r = kGross / 1200, net = (kGross - kServ) / 1200;
      const double adv = kRate / 100 * (1 - c.withheld);
      const double S1 = annuity_pmt(kBalance, r, kTerm) - kBalance * r;
      EXPECT_TRUE(near(loan.block.mb_vaddl[CMBS_ADDL_ADVANCED_PRINC][1], adv * S1));
      EXPECT_TRUE(near(loan.block.mb_vaddl[CMBS_ADDL_ADVANCED_INT][1], adv * kBalance * net));
    }
    const mb &b = loan.block;
    int bad = 0;
    for (int p = 1; p <= kTerm + kBack && bad < 3; ++p) {
      const Expected &e = want[p];
      const bool ok = near(b.mb_vprincipal[p], e.principal) &&
                      near(b.mb_vinterest[p], e.interest) &&
                      near(b.mb_vservfeeamt[p], e.servfee) &&
                      near(b.mb_vlossprincipal[p], e.loss) &&
                      near(b.mb_vdefaultamt[p], e.loss) && b.mb_vrecovprincipal[p] == 0 &&
                      near(b.mb_vbalance[p], e.balance);
      if (ok) continue;
      ++bad;
      ADD_FAILURE() << c.reason << ", period " << p << ": principal " << b.mb_vprincipal[p]
                    << " vs " << e.principal << ", interest " << b.mb_vinterest[p] << " vs "
                    << e.interest << ", servicing " << b.mb_vservfeeamt[p] << " vs "
                    << e.servfee << ", loss " << b.mb_vlossprincipal[p] << " vs " << e.loss
                    << ", balance " << b.mb_vbalance[p] << " vs " << e.balance;
    }
    // The balance identity: what the balance vector loses is paid or lost, nothing else.
    for (int p = 1; p <= kTerm + kBack; ++p) {
      const double paid_or_lost =
          b.mb_vprincipal[p] + b.mb_vlossprincipal[p] - b.mb_vrecovprincipal[p];
      ASSERT_TRUE(near(b.mb_vbalance[p - 1] - b.mb_vbalance[p], paid_or_lost))
          << c.reason << ", period " << p;
    }
    EXPECT_NEAR(b.mb_vbalance[kTerm + kBack], 0.0, 1e-9) << c.reason;
    EXPECT_EQ(loan.work.fx.w_pipe_def2, 0.0) << c.reason;
    EXPECT_EQ(loan.work.fx.w_pipe_def3, 0.0) << c.reason;
  }
}

// What a test callback saw, and its answer to code 28.
struct Watch {
  std::vector<std::pair<int, int>> calls;
  int32_t answer28 = 0;
};

int32_t watch(cmop deal, pool *, mb *block, int32_t code, double *, int32_t) {
  auto *w = reinterpret_cast<Watch *>(deal);
  w->calls.emplace_back(block->mb_workp->fx.w_per, code);
  return code == CMBS_CB_TRANSITION ? w->answer28 : 0;
}

// Code 28 comes when the rate is above 0 and code 22 after the amounts; a nonzero answer to 28
// leaves the loan current: the plain annuity, nothing lost. Buckets the record holds serve a
// run without a deal.
TEST(DelinquencyTransition, CallbackCodesAndRefusal) {
  for (int32_t answer : {0, 1}) {
    TransitionLoan loan(0);
    loan.own_buckets();
    Watch w;
    w.answer28 = answer;
    loan.block.hd.mb_user_1per_fcn = watch;
    loan.block.hd.mb_user_cmop = reinterpret_cast<cmop>(&w);
    const int32_t n = cmbs__calcflows_limited(&loan.block, kTerm + 10, kTerm + 10);
    std::vector<int> at5;
    for (const auto &c : w.calls)
      if (c.first == 5) at5.push_back(c.second);
    EXPECT_EQ(at5, (std::vector<int>{CMBS_CB_PER_START, CMBS_CB_TRANSITION,
                                     CMBS_CB_TRANSITION_DONE, CMBS_CB_PER_END}))
        << "answer " << answer;
    const std::vector<Expected> delinquent = by_hand(false);
    if (answer == 0) {
      EXPECT_EQ(n, kTerm + kBack);
      EXPECT_TRUE(near(loan.block.mb_vprincipal[5], delinquent[5].principal));
      continue;
    }
    EXPECT_EQ(n, kTerm) << "nothing delinquent keeps the loan past its term";
    double lost = 0;
    for (int p = 1; p <= kTerm; ++p) lost += loan.block.mb_vlossprincipal[p];
    EXPECT_EQ(lost, 0.0);
    const double r = kGross / 1200, bal = kBalance;
    EXPECT_TRUE(near(loan.block.mb_vprincipal[1],
                     (annuity_pmt(bal, r, kTerm) - bal * r) * (1 - smm()) + bal * smm()));
  }
}

// The model record's six delinquency amounts as code 22 finds them, by period.
// With them, what the loan symbols PMT_DELINQ_BAL, PMT_DELINQ_PRINC, PMT_DELINQ_INT,
// PMT_DELINQ_PRINC_REC and PMT_DELINQ_INT_REC of a deal read of the loan at that point.
struct DelinquencyHeard {
  wad record{};
  std::vector<std::vector<double>> at;
  std::vector<std::vector<double>> symbols;
  OpenedDeal reader;
  pool loan{};
};
constexpr int32_t kPmtDelinqSymbols[] = {48, 34, 51, 50, 49};

int32_t hear(cmop deal, pool *, mb *block, int32_t code, double *, int32_t) {
  auto *h = reinterpret_cast<DelinquencyHeard *>(deal);
  if (code != CMBS_CB_TRANSITION_DONE) return 0;
  const wad &m = *block->mb_workp->w_wadp;
  const auto per = static_cast<size_t>(block->mb_workp->fx.w_per);
  if (h->at.size() <= per) h->at.resize(per + 1);
  h->at[per] = {m.wad_pmt_delinq_bal,      m.wad_pmt_delinq_princ,
                m.wad_pmt_delinq_int,      m.wad_pmt_delinq_princ_rec,
                m.wad_pmt_delinq_int_rec,  m.wad_pmt_delinq_other};
  if (h->symbols.size() <= per) h->symbols.resize(per + 1);
  for (int32_t sym : kPmtDelinqSymbols)
    h->symbols[per].push_back(
        cmo_eval_simple_pool_symnames(h->reader.deal, sym, 0, &h->loan, block));
  return 0;
}

// Code 22 finds the period's delinquency in the model record: v times the balance, the
// delinquent principal and interest, the cures of month 0 and, with the marker -2, the
// principal capitalised into the balance (none in the last period, where it defaults); the
// payment-delinquency symbols read the same amounts.
TEST(DelinquencyTransition, ModelRecordHearsThePeriodsDelinquency) {
  for (const double marker : {0.0, -2.0}) {
    SCOPED_TRACE(marker);
    TransitionLoan loan(marker);
    loan.own_buckets();
    DelinquencyHeard h;
    loan.work.w_wadp = &h.record;
    loan.block.hd.mb_user_1per_fcn = hear;
    loan.block.hd.mb_user_cmop = reinterpret_cast<cmop>(&h);
    ASSERT_EQ(cmbs__calcflows_limited(&loan.block, kTerm + 10, kTerm + 10), kTerm + kBack);
    const std::vector<Expected> want = by_hand(marker != 0);
    ASSERT_GT(h.at.size(), static_cast<size_t>(kTerm));
    for (int p = 1; p <= kTerm; ++p) {
      const Expected &e = want[p];
      const double expected[] = {e.dq_bal, e.dq_prin, e.dq_int, e.cure_prin, e.cure_int,
                                 e.capitalised};
      ASSERT_EQ(h.at[p].size(), 6u) << "period " << p;
      for (int k = 0; k < 6; ++k)
        EXPECT_TRUE(near(h.at[p][k], expected[k]))
            << "period " << p << ", amount " << k + 1 << ": " << h.at[p][k] << " vs "
            << expected[k];
      // The loan's delinquency model is on (its rate vector and curve have entries), so the
      // symbols read the first five amounts.
      ASSERT_EQ(h.symbols[p].size(), 5u) << "period " << p;
      for (int k = 0; k < 5; ++k)
        EXPECT_EQ(h.symbols[p][k], h.at[p][k]) << "period " << p << ", symbol " << k + 1;
    }
    if (marker != 0) {
      EXPECT_GT(h.at[2][5], 0.0) << "the marker capitalises";
    }
  }
}

} // namespace
