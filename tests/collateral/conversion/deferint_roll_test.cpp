// DEFERINT CURAMT ROLL_FROM_ISSUE: the deferred interest of an interest-only loan run from its
// issue, by the months the run covers (age, months to the first payment, SACTERM), restated on
// its current balance; a run that fails gives 0; the loan's terms come back unchanged; the
// parser reaches the run through the engine's service table.
#include "collateral/conversion/deferint_roll.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "collateral/conversion/collateral_services.h"
#include "deal/items/pool_side_records.h"
#include "deal/items/pools.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/assumptions.h"
#include "deal/runstate/engine_services.h"
#include "deal/runstate/run_fixture.h"
#include "parser/collateral/parsed_pool_checks.h"
#include "parser/features/amortisation_terms.h"
#include "parser/features/forbearance.h"

namespace {

struct DeferintRoll : RunFixture {
  cfassum cfa{};
  pool p{};
  cmpiserv *s = nullptr;
  cmpiserv_deferint *di = nullptr;

  void SetUp() override {
    RunFixture::SetUp();
    deal->run.ocmo_cfassump = &cfa;
    deal->clock.startper = 1;
    deal->vect_len = 400;
    std::snprintf(p.pi_pnum, sizeof p.pi_pnum, "L1");
    p.pi_agency = 1;
    p.pi_amort_type = CMO_AMORT_NONE; // interest only for its whole term
    p.pi_origterm = 360;
    p.pi_remterm = 357;
    p.pi_wala = p.pi_pars_wala = 3;
    p.pi_curbal = p.pi_origbal = 100000.0;
    p.pi_factor = 1.0;
    p.pi_wac = 6.0;
    p.pi_servfee = 0.5;
    p.pi_int_pct = p.pi_pct = 100.0;
    ASSERT_EQ(d.run([&] { s = cm_get_piserv(deal, &p); }), 0) << d.msg();
    di = cmo_alloc_record<cmpiserv_deferint>(deal);
    s->cmpiserv_deferintp = di;
    di->di_kind = CMO_DEFERINT_KIND;
    di->di_next_repay = 24;
    di->di_curamt = CMO_DEFERINT_ROLL_FROM_ISSUE;
  }
  void TearDown() override {
    cm_engine_services_table() = cm_engine_services{};
    deal->run.ocmo_cfassump = nullptr;
    cm_free_cmpiserv(deal, p.pi_cmpiservp);
  }
};

// Before its repayment starts the loan defers its whole interest at the gross rate g and pays
// the interest-only payment as principal: after n months it has deferred B (1 - (1 - g)^n) and
// owes B (1 - g)^n. The amount is restated on the balance at the base age.
TEST_F(DeferintRoll, AccruesFromIssueToTheCurrentAge) {
  struct Case {
    const char *reason;
    int32_t nextpay, sacterm;
    int runlen, base_age;
  } cases[] = {
      {"three months old", 0, 0, 3, 3},
      {"the next payment two months away adds a month", 2, 0, 4, 4},
      {"SACTERM 6 runs on to month 8, restated at age 3", 0, 6, 8, 3},
      {"SACTERM 6 beyond 2 months to the next payment", 2, 6, 8, 4},
  };
  const double g = 6.5 / 1200, B = 100000.0;
  for (const Case &c : cases) {
    s->cmpiserv_nextpay_mos = c.nextpay;
    di->di_sacterm = c.sacterm;
    di->di_curamt = CMO_DEFERINT_ROLL_FROM_ISSUE;
    ASSERT_EQ(d.run([&] { cm_roll_deferint_from_issue(deal, &p, s, di); }), 0) << d.msg();
    const double amount = B * (1 - std::pow(1 - g, c.runlen));
    const double base = B * std::pow(1 - g, c.base_age);
    EXPECT_NEAR(di->di_curamt, amount / base * B, 1e-7) << c.reason;
    EXPECT_EQ(p.pi_remterm, 357) << c.reason;
    EXPECT_EQ(p.pi_wala, 3) << c.reason;
    EXPECT_EQ(p.pi_pars_wala, 3) << c.reason;
    EXPECT_EQ(di->di_sacterm, c.sacterm) << c.reason;
    EXPECT_EQ(s->cmpiserv_nextpay_mos, c.nextpay) << c.reason;
  }
}

// A run that passes the loan's maturity (a three-month loan run for eight months) fails in its
// fourth period: nothing is taken as deferred.
TEST_F(DeferintRoll, AFailingRunGivesNothing) {
  p.pi_origterm = 3;
  p.pi_remterm = 0;
  di->di_sacterm = 6;
  ASSERT_EQ(d.run([&] { cm_roll_deferint_from_issue(deal, &p, s, di); }), 0) << d.msg();
  EXPECT_EQ(di->di_curamt, 0.0);
  EXPECT_EQ(p.pi_remterm, 0);
}

// The parsed-pool check reaches the run through the service table once the calculator has
// installed it; before, it stops with the message of the missing service.
TEST_F(DeferintRoll, ParsedPoolCheckUsesTheInstalledRun) {
  EXPECT_NE(d.run([&] { cm_check_parsed_pip_deferint(deal, &p, s, di); }), 0);
  EXPECT_EQ(d.msg(), "DEFERINT CURAMT ROLL_FROM_ISSUE of loan L1 is not supported yet");
  cm_install_collateral_services();
  ASSERT_EQ(d.run([&] { cm_check_parsed_pip_deferint(deal, &p, s, di); }), 0) << d.msg();
  const double g = 6.5 / 1200;
  EXPECT_NEAR(di->di_curamt, 100000.0 * (std::pow(1 - g, -3) - 1), 1e-7);
}

} // namespace
