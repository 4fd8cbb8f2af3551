// Phase loans run through the public interface and the per-period loan callback. The deals list
// the phases as loans of their own (the two whole loans of LOANCB, L1 and L2, after a loan P of
// 1.5 million); each test hangs them on P as its phases, as the PHASE lines of a deal file do, so
// that the run projects P through its phases and L1 and L2 no longer run alone. The figures are
// LOANCB's, worked out by hand there: L1 pays the level payment 1,000,000 x 0.005 /
// (1 - 1.005^-360) = 5,995.505252 and accrues 6 % gross actual/360 (0.25 % servicing), L2 pays
// 500,000 x (5/1200) / (1 - (1 + 5/1200)^-360) = 2,684.108115 and accrues 5 % gross 30/360
// (0.5 % servicing); February to April 2024 accrue over 31, 29 and 31 days.
#include <gtest/gtest.h>

#include <string>

#include "api/handle/opened_deal.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "collateral/loanmodels/loancb_months.h"
#include "collateral/loanmodels/phase_loan_run.h"
#include "deal/items/definevar.h"
#include "deal/items/group_record.h"
#include "deal/items/phase_loan.h"
#include "deal/items/pools.h"
#include "deal/items/symvar_table.h"
#include "deal/record/deal.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"

namespace {

const std::string kDir = std::string(OCMO_TEST_DATA) + "/collateral/loanmodels";

// The deal's pool of that name, or NULL.
pool *pool_named(cmop deal, const std::string &name) {
  pool *p = deal->run.pools;
  while (p && name != p->pi_pnum) p = p->pi_next;
  return p;
}

// Takes the deal's loan `name` off its pool list and hangs it on `loan` as its phase `phaseno`
// (the loan's servicing record then owns it).
void hang_phase(cmop deal, pool *loan, const std::string &name, int32_t phaseno) {
  pool **slot = &deal->run.pools;
  while (*slot && name != (*slot)->pi_pnum) slot = &(*slot)->pi_next;
  ASSERT_NE(*slot, nullptr) << name;
  pool *phase = *slot;
  *slot = phase->pi_next;
  phase->pi_next = nullptr;
  --deal->run.n_pools;
  cm_make_phase_list(*loan->pi_cmpiservp).phases.push_back({phase, phaseno, {}});
  phase->pi_cmpiservp->serv_phase_loan = loan;
  deal->coll.has_phase_loans = 1;
}

// Opens the deal and hangs L1 and, unless `l2_phase` is below 0, L2 on P.
struct PhaseDeal {
  OpenedDeal d;
  explicit PhaseDeal(const char *name, int32_t l2_phase = 1) : d{name, kDir + " " + kDir} {
    if (!d.h) return;
    pool *loan = pool_named(d.deal(), "P");
    hang_phase(d.deal(), loan, "L1", 0);
    if (l2_phase >= 0) hang_phase(d.deal(), loan, "L2", l2_phase);
  }
  void run(int32_t speed_type = OCMOSPDT_CPR, double speed = 0.0) {
    double speeds[2] = {0.0, speed};
    ocmo_cashflows(d.h, 0, speed_type, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  }
  const mb &collateral() const { return d.deal()->v_groups[0]->run.gp_mb; }
  // The current value of the deal's PHASEVAL variable (the only one of the deal).
  symvar &phase_var() const {
    definevar *v = d.deal()->definevars;
    while (v->kind != CMO_DEFVAR_PHASEVAL) v = v->next;
    return *cm_symvar_entry(d.deal(), v->symvar_slot);
  }
  double phase_value() const { return phase_var().sv_value; }
  void set_phase_value(double x) { phase_var().sv_value = x; }
};


// P's periods are its two phases' together (P's own terms no longer count: it would add another
// 1.5 million), down to nothing when both have paid off in period 360.
TEST(PhaseLoanRun, TwoPhasesMakeTheLoansPeriods) {
  PhaseDeal r("PHASECB");
  ASSERT_NE(r.d.h, nullptr) << (r.d.settings.ocmomisc_err_msg1 ? r.d.settings.ocmomisc_err_msg1 : "");
  r.run();
  ASSERT_EQ(r.d.h->ocmo_run_stage, 4) << r.d.last_error();
  const mb &g = r.collateral();
  EXPECT_NEAR(g.mb_vbalance[0], 1.5e6, 1e-6);
  loancb::expect_periods(g, loancb::kMonths);
  for (int p = 1; p <= 3; ++p)
    EXPECT_NEAR(g.mb_vcashflow[p], g.mb_vinterest[p] + g.mb_vprincipal[p], 1e-6) << p;
  EXPECT_GT(g.mb_vbalance[359], 1000.0);
  EXPECT_NEAR(g.mb_vbalance[360], 0.0, 1e-6);
}

// A phase's period end gives the deal's PHASEVAL variables of its own phase their values (#AV
// is phase A's: L1's, not L2's); the rest of the period end is the loan's unless the deal's
// collateral variables run over the phases.
TEST(PhaseLoanRun, PhaseValuesAtAPhasesPeriodEnd) {
  PhaseDeal r("PHASECB");
  ASSERT_NE(r.d.h, nullptr) << (r.d.settings.ocmomisc_err_msg1 ? r.d.settings.ocmomisc_err_msg1 : "");
  cm_phase_list &list = *cm_pool_phase_list(pool_named(r.d.deal(), "P")->pi_cmpiservp);
  struct Case {
    size_t phase;
    uint8_t over_phases;
    double value;
    bool stops;
  } const cases[] = {{0, 0, 42.0, true}, {1, 0, -1.0, true}, {0, 1, 42.0, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.phase);
    r.set_phase_value(-1.0);
    r.d.deal()->define.collatvar_over_phase = c.over_phases;
    mb_work w{};
    mb block{};
    block.mb_workp = &w;
    EXPECT_EQ(cm_phase_values_curper_end(r.d.deal(), list.phases[c.phase].pip, &block), c.stops);
    EXPECT_EQ(r.phase_value(), c.value);
  }
  r.d.deal()->define.collatvar_over_phase = 0;
}

// Every period 1,000 moves from phase A into the off-balance phase X (L2). X's interest and
// principal are P's interest; the amount moved leaves P's balance as principal in place of
// interest. Period 1: A's net interest 5,166.666667 - 208.333333, X's 2,083.333333 - 208.333333
// plus its principal 600.774782, less 1,000; A's principal 828.838585 plus 1,000. Period 2: A
// starts from 998,171.161415 and accrues 4,824.493947 over 29 days (servicing 207.952325), so
// its principal is 5,995.505252 - 4,824.493947 = 1,171.011305; X starts from 500,399.225218,
// accrues 2,084.996772 (servicing 208.499677) and pays 599.111343 of principal.
TEST(PhaseLoanRun, TransferToAnOffBalancePhaseBooksPrincipalForInterest) {
  PhaseDeal r("PHASEXFR", 1);
  ASSERT_NE(r.d.h, nullptr) << (r.d.settings.ocmomisc_err_msg1 ? r.d.settings.ocmomisc_err_msg1 : "");
  r.run();
  ASSERT_EQ(r.d.h->ocmo_run_stage, 4) << r.d.last_error();
  const mb &g = r.collateral();
  struct Expect {
    double interest, principal, balance;
  } const want[] = {
      {4958.333334 + 1875 + 600.774782 - 1000, 1828.838585, 998171.161415},
      {4824.493947 - 207.952325 + 2084.996772 - 208.499677 + 599.111343 - 1000, 2171.011305,
       996000.150110},
  };
  for (int p = 1; p <= 2; ++p) {
    SCOPED_TRACE(p);
    const Expect &e = want[p - 1];
    EXPECT_NEAR(g.mb_vinterest[p], e.interest, 1e-4);
    EXPECT_NEAR(g.mb_vprincipal[p], e.principal, 1e-4);
    EXPECT_NEAR(g.mb_vbalance[p], e.balance, 1e-4);
    EXPECT_NEAR(g.mb_vcashflow[p], e.interest + e.principal, 1e-4);
  }
}

// A rule that asks more than the from-phase holds moves its whole balance; with nothing left
// in its balance phases P stays alive on its off-balance phase, which pays on.
TEST(PhaseLoanRun, LoanLivesOnInItsOffBalancePhase) {
  PhaseDeal r("PHASEXALL", 1);
  ASSERT_NE(r.d.h, nullptr) << (r.d.settings.ocmomisc_err_msg1 ? r.d.settings.ocmomisc_err_msg1 : "");
  r.run();
  ASSERT_EQ(r.d.h->ocmo_run_stage, 4) << r.d.last_error();
  const mb &g = r.collateral();
  EXPECT_NEAR(g.mb_vprincipal[1], 828.838585 + 999171.161415, 1e-4);
  EXPECT_NEAR(g.mb_vbalance[1], 0.0, 1e-6);
  for (int p = 2; p <= 3; ++p) {
    SCOPED_TRACE(p);
    EXPECT_NEAR(g.mb_vbalance[p], 0.0, 1e-6);
    EXPECT_GT(g.mb_vcashflow[p], 2000.0) << "X pays on";
  }
}

// Each phase prepays at the run's speed: at 6 % CPR (SMM 1 - 0.94^(1/12) = 0.00514301) on its
// balance after its scheduled principal, L1 (1,000,000 - 828.838585) x SMM = 5,138.750104 and L2
// (500,000 - 600.774782) x SMM = 2,568.416623 in period 1.
TEST(PhaseLoanRun, EveryPhasePrepaysAtTheRunsSpeed) {
  PhaseDeal r("PHASECB");
  ASSERT_NE(r.d.h, nullptr);
  r.run(OCMOSPDT_CPR, 6.0);
  ASSERT_EQ(r.d.h->ocmo_run_stage, 4) << r.d.last_error();
  const mb &g = r.collateral();
  EXPECT_NEAR(g.mb_vschedprincipal[1], 828.838585 + 600.774782, 1e-4);
  EXPECT_NEAR(g.mb_vprincipal[1], 828.838585 + 600.774782 + 5138.750104 + 2568.416623, 1e-4);
}

// A transfer into a phase the loan does not have stops the run.
TEST(PhaseLoanRun, TransferToAMissingPhaseIsFatal) {
  PhaseDeal r("PHASEXFR", -1);
  ASSERT_NE(r.d.h, nullptr) << (r.d.settings.ocmomisc_err_msg1 ? r.d.settings.ocmomisc_err_msg1 : "");
  r.run();
  EXPECT_NE(r.d.h->ocmo_run_stage, 4);
  EXPECT_EQ(r.d.last_error(), "Loan (P) has no phase (X)");
}


// The same deals read from their PHASE lines: P is the pool of the list, its phases hang on it
// as the tests above hang them by hand, and every period of the run is the same to the cent.
struct ParsedDeal {
  OpenedDeal d;
  explicit ParsedDeal(const char *name) : d{name, kDir + " " + kDir} {}
  void run(double cpr) {
    double speeds[2] = {0.0, cpr};
    ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  }
};

TEST(PhaseLoanRun, PhaseLinesRunAsTheHungPhases) {
  struct Case {
    const char *parsed, *hung;
    int32_t second_phase;
    double cpr;
  } const cases[] = {
      {"PHASELN", "PHASECB", 1, 0.0},
      {"PHASELN", "PHASECB", 1, 6.0},
      {"PHASELNX", "PHASEXFR", 1, 0.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.parsed) + " " + std::to_string(c.cpr));
    ParsedDeal parsed(c.parsed);
    ASSERT_NE(parsed.d.h, nullptr)
        << (parsed.d.settings.ocmomisc_err_msg1 ? parsed.d.settings.ocmomisc_err_msg1 : "");
    EXPECT_EQ(parsed.d.deal()->run.n_pools, 1);
    PhaseDeal hung(c.hung, c.second_phase);
    ASSERT_NE(hung.d.h, nullptr);
    parsed.run(c.cpr);
    hung.run(OCMOSPDT_CPR, c.cpr);
    ASSERT_EQ(parsed.d.h->ocmo_run_stage, 4) << parsed.d.last_error();
    ASSERT_EQ(hung.d.h->ocmo_run_stage, 4) << hung.d.last_error();
    const mb &p = parsed.d.deal()->v_groups[0]->run.gp_mb;
    const mb &h = hung.collateral();
    for (int per = 1; per <= 360; ++per) {
      SCOPED_TRACE(per);
      ASSERT_NEAR(p.mb_vbalance[per], h.mb_vbalance[per], 1e-6);
      ASSERT_NEAR(p.mb_vinterest[per], h.mb_vinterest[per], 1e-6);
      ASSERT_NEAR(p.mb_vprincipal[per], h.mb_vprincipal[per], 1e-6);
      ASSERT_NEAR(p.mb_vschedprincipal[per], h.mb_vschedprincipal[per], 1e-6);
      ASSERT_NEAR(p.mb_vservfeeamt[per], h.mb_vservfeeamt[per], 1e-6);
      ASSERT_NEAR(p.mb_vcashflow[per], h.mb_vcashflow[per], 1e-6);
    }
  }
}

} // namespace
