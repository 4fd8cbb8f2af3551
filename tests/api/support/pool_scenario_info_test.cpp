// The scenario's per-pool settings: the deal keeps the balloon-extension table and the
// delinquency rates of the run, the pool block takes the loss part, settings the blocks have no
// place for stop the run by name, and the prepayment-penalty switch follows the run. End to end
// through ocmo_cashflows, a scenario balloon extension moves a loan's balloon and a scenario draw
// rate draws on a credit line, both worked out by hand below.
#include "api/support/pool_scenario_info.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "api/handle/open_fixture.h"
#include "api/handle/opened_deal.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_cfassum.h"
#include "api/ocmo_speeds.h"
#include "collateral/run/run_losses.h"
#include "deal/errors/error_frame.h"
#include "deal/items/deal_settings.h"
#include "deal/items/group_record.h"
#include "deal/record/deal.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/threads/thread_access.h"

namespace {

const std::string kDir = std::string(OCMO_TEST_DATA) + "/api/support";

// A fixture deal of tests/data/api/support, opened with `workers` pool workers forced on (0: no
// threads) and run at no prepayments; the caller checks the stage and reads group 0's cash
// flows.
struct ScenarioRun {
  OpenSlots slots;
  OCMOMISC settings = quiet_settings();
  OCMO *h = nullptr;
  explicit ScenarioRun(const char *name, int32_t workers = 0) {
    if (workers > 0) {
      settings.ocmomisc_alteruse.altu_v_max_threads[2] = 10000 + workers;
      settings.ocmomisc_alteruse.altu_v_max_threads[3] = 10000 + workers;
    }
    const std::string dirs = kDir + " " + kDir;
    h = ocmo_deal(&settings, dirs.c_str(), name, 0, 0, 0, 0, nullptr, nullptr);
    if (h) h->ocmo_return_if_error = 1;
  }
  ~ScenarioRun() { ocmo_free(&h); }
  ScenarioRun(const ScenarioRun &) = delete;
  ScenarioRun &operator=(const ScenarioRun &) = delete;
  std::string last_error() const { return handle_last_error(h); }
  cfassum &cfa() { return h->ocmo_cfassum; }
  const mb &group() const { return h->ocmo_cmop->v_groups[0]->run.gp_mb; }
  bool go() {
    double speeds[2] = {0.0, 0.0};
    ocmo_cashflows(h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
    return h->ocmo_run_stage == 4;
  }
};

// BALLOON: one new loan of 600,000 at 6 % (no servicing), 30/360, level over 360 months with a
// balloon at month 12. The level payment is 600,000 x 0.005 / (1 - 1.005^-360) = 3,597.303151,
// and the balance after k payments 600,000 x 1.005^k - 3,597.303151 x (1.005^k - 1) / 0.005:
// 593,262.918286 after 11, 592,631.929726 after 12 and 589,429.346107 after 17. Without an
// extension the balloon pays the balance after 11 in period 12; extended by 6 months the loan
// goes on paying its level payment (630.988559 of principal in period 12) and the balloon pays
// the balance after 17 in period 18. The same holds with two pool workers forced on.
TEST(PoolScenarioInfo, ScenarioBalloonExtensionMovesTheBalloon) {
  struct Case {
    int32_t months;
    int balloon_per;
    double balloon;
  } cases[] = {{0, 12, 593262.918286}, {6, 18, 589429.346107}};
  for (const Case &c : cases) {
    for (int32_t workers : {0, 2}) {
      SCOPED_TRACE(testing::Message() << c.months << " months, " << workers << " workers");
      ScenarioRun r("BALLOON", workers);
      ASSERT_NE(r.h, nullptr) << r.last_error();
      r.cfa().cfa_vballoon_extensions[0].balloonext_nmonths = c.months;
      r.go();
      ASSERT_EQ(r.h->ocmo_run_stage, 4) << r.last_error();
      const mb &g = r.group();
      EXPECT_NEAR(g.mb_vprincipal[c.balloon_per], c.balloon, 1e-4);
      EXPECT_NEAR(g.mb_vbalance[c.balloon_per], 0.0, 1e-6);
      EXPECT_GT(g.mb_vbalance[c.balloon_per - 1], c.balloon - 1.0);
      EXPECT_NEAR(g.mb_vprincipal[c.balloon_per + 1], 0.0, 1e-6);
      if (c.months > 0) {
        EXPECT_NEAR(g.mb_vprincipal[12], 630.988559, 1e-5);
        EXPECT_NEAR(g.mb_vbalance[12], 592631.929726, 1e-4);
      }
    }
  }
}

// REVOLVER: the same loan without a balloon and with a credit line (DRAW_TERM 24, MAX_DRAW
// 200,000), under a scenario draw rate of 12 CPR: a monthly 1 - 0.88^(1/12) = 0.0105962410 of
// the balance after scheduled principal is drawn. Period 1: 600,000 - 597.303151 = 599,402.696849
// less 6,351.415453 drawn, a principal of -5,754.112302 and a balance of 605,754.112302. Period
// 2 recasts the level payment over the 359 months left: 605,754.112302 x 0.005 /
// (1 - 1.005^-359) less 3,028.770562 of interest = 606.650481 scheduled, 605,147.461821 left
// after it, 6,412.288368 drawn, a balance of 611,559.750189.
TEST(PoolScenarioInfo, ScenarioDrawRateDrawsOnTheLine) {
  ScenarioRun r("REVOLVER");
  ASSERT_NE(r.h, nullptr) << r.last_error();
  double rates[2] = {0.0, 12.0};
  r.cfa().cfa_draw_type = OCMOSPDT_CPR;
  r.cfa().cfa_draw_n_rates = 1;
  r.cfa().cfa_draw_vrates = rates;
  r.go();
  r.cfa().cfa_draw_n_rates = 0;
  r.cfa().cfa_draw_vrates = nullptr;
  ASSERT_EQ(r.h->ocmo_run_stage, 4) << r.last_error();
  const mb &g = r.group();
  const struct {
    double sched, principal, balance, interest;
  } months[] = {{597.303151, -5754.112302, 605754.112302, 3000.0},
                {606.650481, -5805.637887, 611559.750189, 3028.770562}};
  for (int p = 1; p <= 2; ++p) {
    SCOPED_TRACE(p);
    EXPECT_NEAR(g.mb_vschedprincipal[p], months[p - 1].sched, 1e-5);
    EXPECT_NEAR(g.mb_vprincipal[p], months[p - 1].principal, 1e-5);
    EXPECT_NEAR(g.mb_vbalance[p], months[p - 1].balance, 1e-5);
    EXPECT_NEAR(g.mb_vinterest[p], months[p - 1].interest, 1e-5);
  }
}

// A deal-level call: the deal keeps the run's balloon-extension table, the entry in force reset
// to the first, and the run's delinquency rates; the block takes the loss part.
TEST(PoolScenarioInfo, DealLevelKeepsTheRunsTablesOnTheDeal) {
  OpenedDeal d("BALLOON", kDir + " " + kDir);
  ASSERT_NE(d.h, nullptr);
  cmop deal = d.deal();
  cfassum &a = d.h->ocmo_cfassum;
  double delinq[3] = {0.0, 2.0, 3.0}, defaults[2] = {0.0, 5.0}, severity[2] = {0.0, 30.0};
  a.cfa_n_balloon_extensions = 3;
  a.cfa_n_delinq_rates = 2;
  a.cfa_vdelinq_rates = delinq;
  a.cfa_loss_type = 12;
  a.cfa_loss_n_defaults = a.cfa_loss_n_severity = 1;
  a.cfa_loss_vdefaults = defaults;
  a.cfa_loss_vseverity = severity;
  a.cfa_loss_recov_lag = 4;
  deal->run.balloonext_cur = &a.cfa_vballoon_extensions[2];
  EXPECT_TRUE(cmoi_set_misc_scenario_info_for_poolcf(deal, nullptr, nullptr, &a));
  EXPECT_EQ(deal->run.balloonext_table, a.cfa_vballoon_extensions);
  EXPECT_EQ(deal->run.balloonext_table_n, 3);
  EXPECT_EQ(deal->run.balloonext_cur, a.cfa_vballoon_extensions);
  EXPECT_EQ(deal->run.cfa_n_delinq_rates, 2);
  EXPECT_EQ(deal->run.cfa_vdelinq_rates, delinq);
  EXPECT_EQ(deal->run.run_def_type, 12);
  const mb &m = *deal->pool_mbp;
  EXPECT_EQ(m.hd.mb_rec_lag, 4);
  EXPECT_EQ(m.hd.mb_def_vlen, 1);
  ASSERT_NE(m.hd.mb_vdefrate, nullptr);
  EXPECT_EQ(m.hd.mb_vdefrate[1], 5.0);

  a.cfa_n_balloon_extensions = 99; // no more entries than the table has
  EXPECT_TRUE(cmoi_set_misc_scenario_info_for_poolcf(deal, nullptr, nullptr, &a));
  EXPECT_EQ(deal->run.balloonext_table_n, OCMO_MAX_BALLOON_EXTENSIONS);
  a = cfassum{};
  cmo_iloss_assumptions(deal, a); // the block lets go of the loss vectors
}

// Settings that no deal or block field takes yet stop the run by name; those that only matter
// for losses stop it only while losses are modelled.
TEST(PoolScenarioInfo, UnbuiltSettingsAreNamed) {
  struct Case {
    const char *name;
    void (*set)(cfassum &);
    bool refused;
  } cases[] = {
      {"cfa_cure_non_performing", [](cfassum &a) { a.cfa_cure_non_performing = 1; }, true},
      {"cfa_allow_monthly_prepay", [](cfassum &a) { a.cfa_allow_monthly_default = 1; }, true},
      {"cfa_vdelinqmon_rates",
       [](cfassum &a) {
         static double v[2] = {0.0, 1.0};
         a.cfa_vdelinqmon_rates[2] = v;
       },
       true},
      {"cfa_loss_servicer_advances", [](cfassum &a) { a.cfa_loss_servicer_advances = 1; }, false},
      {"cfa_loss_servicer_advance_p_frac",
       [](cfassum &a) { a.cfa_loss_servicer_advance_p_frac = 0.5; }, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ScenarioRun r("BALLOON");
    ASSERT_NE(r.h, nullptr);
    r.cfa().cfa_vballoon_extensions[0].balloonext_nmonths = 6;
    c.set(r.cfa());
    r.go();
    if (c.refused) {
      EXPECT_EQ(r.last_error(), std::string("Scenario setting for pool cash flows ") + c.name +
                                      " is not supported yet");
    } else {
      EXPECT_EQ(r.h->ocmo_run_stage, 4) << r.last_error();
    }
  }
}

// Pool level: assumptions that are the top handle's own leave the block's vectors alone; a loss
// type whose default vector the block lacks is fatal, named as inside the caller's prepayment
// function.
TEST(PoolScenarioInfo, PoolLevelKeepsTheHandlesVectorsAndChecksTheBlock) {
  OpenedDeal d("BALLOON", kDir + " " + kDir);
  ASSERT_NE(d.h, nullptr);
  cmop deal = d.deal();
  mb &m = *deal->pool_mbp;
  double defaults[2] = {0.0, 5.0};
  double *const kept = m.hd.mb_vdefrate;
  cfassum &own = d.h->ocmo_cfassum;
  own.cfa_loss_type = 12;
  own.cfa_loss_n_defaults = 1;
  own.cfa_loss_vdefaults = defaults;
  deal->run.force_loan_amort = own.cfa_force_loan_amort;
  double other[2] = {0.0, 7.0};
  m.hd.mb_vdefrate = other;
  EXPECT_TRUE(cmoi_set_misc_scenario_info_for_poolcf(deal, deal->run.pools, &m, &own));
  EXPECT_EQ(m.hd.mb_vdefrate, other) << "the handle's own assumptions: vectors untouched";
  EXPECT_EQ(m.hd.mb_def_vlen, 1);

  m.hd.mb_vdefrate = nullptr;
  cmoerrp e = cm_thread_get_cmoerrp(deal);
  EXPECT_NE(cm_run_in_frame(e, [&] {
              cmoi_set_misc_scenario_info_for_poolcf(deal, deal->run.pools, &m, &own);
            }),
            0);
  EXPECT_EQ(std::string(e->msgbuf).rfind("ocmop->ocmo_cfassum.cfa_loss_type not equal to "
                                         "OCMODEFAULT_NONE  within user's prepay fcn.\n",
                                         0),
            0u)
      << e->msgbuf;
  m.hd.mb_vdefrate = kept;
  own.cfa_loss_type = 0;
  own.cfa_loss_n_defaults = 0;
  own.cfa_loss_vdefaults = nullptr;
}

// The deal's penalty switch follows the run's cfa_include_prepaypenalty, unless its settings
// include every penalty (268).
TEST(PoolScenarioInfo, PenaltySwitchFollowsTheRun) {
  OpenedDeal d("BALLOON", kDir + " " + kDir);
  ASSERT_NE(d.h, nullptr);
  cmop deal = d.deal();
  cfassum &a = d.h->ocmo_cfassum;
  const int32_t kept = deal->include_prepaypenalty;
  a.cfa_include_prepaypenalty = 5;
  cmoi_set_misc_scenario_info_for_poolcf_prepaypenalty(deal, nullptr, nullptr, &a);
  EXPECT_EQ(deal->include_prepaypenalty, 5);
  deal->settings.include_prepay_penalty = 1;
  cmoi_set_misc_scenario_info_for_poolcf_prepaypenalty(deal, nullptr, nullptr, &a);
  EXPECT_EQ(deal->include_prepaypenalty, 268);
  deal->settings.include_prepay_penalty = 0;
  deal->include_prepaypenalty = kept;
}

} // namespace
