// Two whole loans run through the public interface with the per-period loan callback in every
// period (their DAYCOUNT keywords ask for it): L1 of 1 million at 6 % gross accrues actual/360,
// L2 of 500,000 at 5 % gross 30/360, both level-paying over 360 months at no prepayments. The
// collateral's first three periods are worked out by hand in loancb_months.h: each loan's payment is the
// level payment on its gross rate over 360 months (the 30/360 annuity), L1's interest is its
// balance x 6 % x the days of the month before the pay month / 360, L2's a twelfth of 5 %;
// and once more under a scenario rate modification of the coupons.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "api/handle/opened_deal.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_cfassum.h"
#include "api/ocmo_speeds.h"
#include "collateral/loanmodels/loancb_months.h"
#include "deal/items/group_record.h"
#include "deal/items/pools.h"
#include "deal/record/deal.h"
#include "deal/runstate/loan_work.h"
#include "parser/front/expr_prepare.h"

namespace {

// The deal's pool of that name, or NULL.
pool *pool_named(cmop deal, const std::string &name) {
  pool *p = deal->run.pools;
  while (p && name != p->pi_pnum) p = p->pi_next;
  return p;
}

const std::string kDir = std::string(OCMO_TEST_DATA) + "/collateral/loanmodels";

using loancb::kMonths;
using loancb::Month;

// Runs the deal at no prepayments (under the rate modification `rm` when given) and checks the
// collateral's first three periods against the table: scheduled principal, balance, servicing
// of 0.25 % (L1) and 0.5 % (L2) a year on the 30/360 basis of the fee, and the net interest.
void expect_first_periods(const Month (&months)[3], const cfaratemod_rec *rm = nullptr) {
  OpenedDeal d("LOANCB", kDir + " " + kDir);
  ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  cfaratemod_rec &own = d.h->ocmo_cfassum.cfa_ratemod;
  const cfaratemod_rec kept = own;
  if (rm) own = *rm;
  double speeds[2] = {0.0, 0.0};
  ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  own = kept;
  ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  loancb::expect_periods(d.deal()->v_groups[0]->run.gp_mb, months);
}

TEST(LoanCallbackRun, FirstPeriodsFollowTheLoansDayCounts) { expect_first_periods(kMonths); }

// The same loans under a scenario rate modification that takes one point off every coupon
// from period 1: L1 accrues 5 % actual/360, L2 4 % 30/360, and each payment is recast in
// period 1 to the level payment of the new coupon over the term the old payment had left (360
// months): 1,000,000 x (5/1200) / (1 - (1 + 5/1200)^-360) = 5,368.216230 and
// 500,000 x (4/1200) / (1 - (1 + 4/1200)^-360) = 2,387.076477. Later periods keep that
// payment: the reduction given back and taken again is the same.
const Month kModified[] = {
    {31, 4305.555556, 1062.660675, 998937.339325, 1666.666667, 720.409811, 499279.590189},
    {29, 4023.497617, 1344.718613, 997592.620712, 1664.265301, 722.811177, 498556.779013},
    {31, 4295.190450, 1073.025780, 996519.594932, 1661.855930, 725.220547, 497831.558465},
};

// A scenario cash reduction of 10 % in every period: the collateral's cash flow of each of the
// first three periods falls short by 10 % of the loans' gross interest and scheduled principal,
// the interest and principal themselves are reported in full, and the group records the cut.
TEST(LoanCallbackRun, CashReductionTakesItsShareOfTheCashFlow) {
  OpenedDeal d("LOANCB", kDir + " " + kDir);
  ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  double frac[2] = {0.0, 0.1};
  cfassum &cfa = d.h->ocmo_cfassum;
  cfa.cfa_cash_reduce_nfrac = 1;
  cfa.cfa_cash_reduce_vfrac = frac;
  double speeds[2] = {0.0, 0.0};
  ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  cfa.cfa_cash_reduce_nfrac = 0;
  cfa.cfa_cash_reduce_vfrac = nullptr;
  ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  const group_run &r = d.deal()->v_groups[0]->run;
  const mb &g = r.gp_mb;
  ASSERT_NE(r.GP_vcash_reduction, nullptr);
  for (int p = 1; p <= 3; ++p) {
    SCOPED_TRACE(p);
    const Month &m = kMonths[p - 1];
    const double cut = 0.1 * (m.l1_int + m.l2_int + m.l1_sched + m.l2_sched);
    EXPECT_NEAR(g.mb_vschedprincipal[p], m.l1_sched + m.l2_sched, 1e-4);
    EXPECT_NEAR(g.mb_vcashflow[p], g.mb_vprincipal[p] + g.mb_vinterest[p] - cut, 1e-4);
    EXPECT_NEAR(r.GP_vcash_reduction[p], cut, 1e-4);
  }
}

TEST(LoanCallbackRun, ScenarioRateModificationRecastsThePayments) {
  double cut[2] = {0.0, 1.0};
  const cfaratemod_rec rm{255, 0, 0, 1, cut};
  expect_first_periods(kModified, &rm);
}

} // namespace

namespace {

// Runs LOANCB at no prepayments under the scenario's non-performing flags (a flag per period
// from period 1).
struct NonPerformingRun {
  OpenedDeal d;
  int32_t flags[4] = {0, 3, 0, 2};
  explicit NonPerformingRun(int32_t n, const char *deal = "LOANCB") : d{deal, kDir + " " + kDir} {
    cfassum &cfa = d.h->ocmo_cfassum;
    cfa.cfa_non_performing_n_flags = n;
    cfa.cfa_non_performing_vflags = flags;
  }
  ~NonPerformingRun() {
    cfassum &cfa = d.h->ocmo_cfassum;
    cfa.cfa_non_performing_n_flags = 0;
    cfa.cfa_non_performing_vflags = nullptr;
  }
  void run() {
    double speeds[2] = {0.0, 0.0};
    ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  }
};

// Flag 3 in period 1 makes both loans non-performing: periods 1 and 2 pay nothing and keep the
// balances, the withheld net interest accumulating at each loan's own rate. L1 withholds
// 4,958.333333 (31 days at 6 % actual/360 less 0.25 % servicing) and then 4,625 (29 days):
// 4,958.333333 x (1 + 4,625 / 1,000,000) + 4,625 = 9,606.265625; L2 1,875 a month:
// 1,875 x 1.00375 + 1,875 = 3,757.03125. Flag 2 in period 3 cures them, and each accumulator
// comes back with one more period of growth, at that period's net interest over the
// balance: 9,606.265625 x 1.004958333 + 3,757.03125 x 1.00375 = 9,653.896692 + 3,771.120117,
// on top of the period's own 4,958.333333 + 1,875.
TEST(LoanCallbackRun, NonPerformingLoansWithholdTheirInterestUntilTheCure) {
  NonPerformingRun r(3);
  ASSERT_NE(r.d.h, nullptr);
  r.run();
  ASSERT_EQ(r.d.h->ocmo_run_stage, 4) << r.d.last_error();
  const mb &g = r.d.deal()->v_groups[0]->run.gp_mb;
  for (int p = 1; p <= 2; ++p) {
    SCOPED_TRACE(p);
    EXPECT_NEAR(g.mb_vinterest[p], 0.0, 1e-6);
    EXPECT_NEAR(g.mb_vprincipal[p], 0.0, 1e-6);
    EXPECT_NEAR(g.mb_vbalance[p], 1.5e6, 1e-6);
  }
  EXPECT_NEAR(g.mb_vinterest[3], 4958.333333 + 1875 + 9653.896692 + 3771.120117, 1e-4);
  EXPECT_EQ(r.d.h->ocmo_cfassum.cfa_non_performing_n_flags, 3) << "the counts are back";
}

// A phase of a phase loan closes its period through its phase values alone, the rest of the
// period end being its loan's; in a no-activity period the period's exit still puts the
// scenario's counts back. The loan is made a phase of itself (it has no phase list, so no
// phase values), so its side records stay its own.
TEST(LoanCallbackRun, APhaseInANoActivityPeriodLeavesTheScenarioAsItWas) {
  NonPerformingRun r(1);
  ASSERT_NE(r.d.h, nullptr);
  cfassum &cfa = r.d.h->ocmo_cfassum;
  double cut[2] = {0.0, 0.5};
  cfa.cfa_int_reduce_nrate = 1;
  cfa.cfa_int_reduce_vrate = cut;
  pool *loan = r.d.deal()->run.pools;
  cmpiserv *s = loan->pi_cmpiservp;
  ASSERT_NE(s, nullptr);
  s->serv_phase_loan = loan;
  r.d.deal()->coll.has_phase_loans = 1;
  r.run();
  s->serv_phase_loan = nullptr;
  EXPECT_EQ(r.d.h->ocmo_run_stage, 4) << r.d.last_error();
  EXPECT_EQ(cfa.cfa_non_performing_n_flags, 1);
  EXPECT_EQ(cfa.cfa_int_reduce_nrate, 1);
  cfa.cfa_int_reduce_nrate = 0;
  cfa.cfa_int_reduce_vrate = nullptr;
}

// A loan whose periods move onto collateral periods pays its arrears before the move, so they
// reach the collateral: over the run the shifted deal's interest is the unshifted one's, and
// both exceed LOANCB's (the same loans without arrears) by what the arrears pay, their balance
// of 1,000 over their 12 months. Paid after the move, they would stay in the pool's block.
TEST(LoanCallbackRun, ShiftedLoansPayTheirArrearsIntoTheCollateral) {
  struct Total {
    double interest = 0.0;
    std::string error;
  };
  auto run = [](const char *deal, bool shift) {
    Total t;
    OpenedDeal d(deal, kDir + " " + kDir);
    if (!d.h) return Total{0.0, "not opened"};
    d.deal()->run.pool_to_coll_shift = shift ? 1 : 0;
    double speeds[2] = {0.0, 0.0};
    ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
    if (d.h->ocmo_run_stage != 4) return Total{0.0, d.last_error()};
    const mb &g = d.deal()->v_groups[0]->run.gp_mb;
    for (int p = 1; p <= 360; ++p) t.interest += g.mb_vinterest[p];
    return t;
  };
  const Total shifted = run("LOANARREARS", true), plain = run("LOANARREARS", false);
  const Total none = run("LOANCB", false);
  ASSERT_EQ(shifted.error, "");
  ASSERT_EQ(plain.error, "");
  ASSERT_EQ(none.error, "");
  EXPECT_NEAR(shifted.interest, plain.interest, 1e-6);
  EXPECT_NEAR(plain.interest - none.interest, 1'000, 1e-6);
}

// The host governs both loans' cash flows (the handle's governance function): each period the
// loan's period start hands the prepayment to the host (code 9), which gives a monthly rate of 1 percent. Each period then
// prepays 1 percent of the balance after scheduled principal, and the next payment shrinks with
// it, so against the table of no prepayments period p pays 0.99^(p - 1) of the scheduled
// principal, prepays 0.01 x 0.99^(p - 1) of the balance, and leaves 0.99^p of it.
std::atomic<int> host_calls{0};
void govern_one_percent(OCMO *, pool *, mb_work *w) {
  ++host_calls;
  w->fx.w_prp_type = CMO_PRP_FCN;
  w->fx.w_smm = 0.01;
}

TEST(LoanCallbackRun, HostGovernedPrepaymentsOfEveryPeriod) {
  OpenedDeal d("LOANCB", kDir + " " + kDir);
  ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  d.h->ocmo_opinfo_govern_loancf_fcn = reinterpret_cast<ocmo_callback_fcn>(&govern_one_percent);
  host_calls = 0;
  double speeds[2] = {0.0, 0.0};
  ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  d.h->ocmo_opinfo_govern_loancf_fcn = nullptr;
  ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  EXPECT_GE(host_calls.load(), 2 * 3) << "each loan in each period";
  const mb &g = d.deal()->v_groups[0]->run.gp_mb;
  double surv = 1.0;
  for (int p = 1; p <= 3; ++p) {
    SCOPED_TRACE(p);
    const Month &m = kMonths[p - 1];
    EXPECT_NEAR(g.mb_vschedprincipal[p], surv * (m.l1_sched + m.l2_sched), 1e-4);
    EXPECT_NEAR(g.mb_vprincipal[p] - g.mb_vschedprincipal[p], surv * 0.01 * (m.l1_bal + m.l2_bal),
                1e-4);
    surv *= 0.99;
    EXPECT_NEAR(g.mb_vbalance[p], surv * (m.l1_bal + m.l2_bal), 1e-4);
  }
}

} // namespace

namespace {

// L1 swaps its 6 % for 4 % (INTRATESWAP 4): each period's interest falls by 2 % of its balance
// at the period's start over the period's actual/360 days, 1,000,000 x 0.02 x 31 / 360 =
// 1,722.222222 in period 1; its amortisation, balances and servicing stay those of its coupon.
TEST(LoanCallbackRun, InterestRateSwapReplacesTheCouponsInterest) {
  OpenedDeal d("LOANCB", kDir + " " + kDir);
  ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  pool *l1 = pool_named(d.deal(), "L1");
  ASSERT_NE(l1, nullptr);
  ASSERT_NE(l1->pi_cmpiservp, nullptr);
  // The servicing record owns the formula and frees it with the deal.
  l1->pi_cmpiservp->cmpiserv_expr_intrateswap = cm_pars_expr_str(d.deal(), "4");
  ASSERT_NE(l1->pi_cmpiservp->cmpiserv_expr_intrateswap, nullptr) << d.last_error();
  double speeds[2] = {0.0, 0.0};
  ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  const mb &g = d.deal()->v_groups[0]->run.gp_mb;
  for (int p = 1; p <= 3; ++p) {
    SCOPED_TRACE(p);
    const Month &m = kMonths[p - 1];
    const double serv = loancb::servicing(kMonths, p);
    const double swap_cut = loancb::l1_opening(kMonths, p) * 0.02 * m.days / 360;
    EXPECT_NEAR(g.mb_vbalance[p], m.l1_bal + m.l2_bal, 1e-4);
    EXPECT_NEAR(g.mb_vinterest[p], m.l1_int + m.l2_int - serv - swap_cut, 1e-4);
  }
}

} // namespace

namespace {

// L1 marked NON_PERFORMING on its line, with no per-period flags: it pays nothing from period 1
// on (the collateral's interest and principal are L2's alone, L1's balance stays 1,000,000);
// under the scenario's cure of non-performing loans (CURE_NON_PERFORMING 1) it starts cured and
// pays as a performing loan.
TEST(LoanCallbackRun, NonPerformingMarkOfTheLoanLine) {
  for (const int32_t cure : {0, 1}) {
    SCOPED_TRACE(cure);
    OpenedDeal d("LOANCB", kDir + " " + kDir);
    ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
    pool *l1 = pool_named(d.deal(), "L1");
    ASSERT_NE(l1, nullptr);
    ASSERT_NE(l1->pi_cmpiservp, nullptr);
    l1->pi_cmpiservp->cmpiserv_non_performing = 1;
    d.h->ocmo_cfassum.cfa_cure_non_performing = cure;
    double speeds[2] = {0.0, 0.0};
    ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
    d.h->ocmo_cfassum.cfa_cure_non_performing = 0;
    ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
    const mb &g = d.deal()->v_groups[0]->run.gp_mb;
    for (int p = 1; p <= 3; ++p) {
      SCOPED_TRACE(p);
      const Month &m = kMonths[p - 1];
      const double b1 = loancb::l1_opening(kMonths, p);
      const double b2 = loancb::l2_opening(kMonths, p);
      const double l2_net = m.l2_int - b2 * 0.5 / 1200;
      if (cure) {
        EXPECT_NEAR(g.mb_vinterest[p], m.l1_int - b1 * 0.25 / 1200 + l2_net, 1e-4);
        EXPECT_NEAR(g.mb_vbalance[p], m.l1_bal + m.l2_bal, 1e-4);
      } else {
        EXPECT_NEAR(g.mb_vinterest[p], l2_net, 1e-4);
        EXPECT_NEAR(g.mb_vprincipal[p], m.l2_sched, 1e-4);
        EXPECT_NEAR(g.mb_vbalance[p], 1e6 + m.l2_bal, 1e-4);
      }
    }
  }
}

} // namespace
