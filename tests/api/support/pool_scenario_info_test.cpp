// The scenario's per-pool settings: the deal keeps the balloon-extension table and the
// delinquency rates of the run, the pool block takes the loss part, settings the blocks have no
// place for stop the run by name, and the prepayment-penalty switch follows the run. End to end
// through ocmo_cashflows, a scenario balloon extension moves a loan's balloon and a scenario draw
// rate draws on a credit line, both worked out by hand below.
#include "api/support/pool_scenario_info.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "api/handle/open_fixture.h"
#include "api/handle/opened_deal.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_cfassum.h"
#include "api/ocmo_speeds.h"
#include "collateral/conversion/pool_to_block.h"
#include "collateral/run/workdeal_open.h"
#include "collateral/run/run_losses.h"
#include "deal/errors/error_frame.h"
#include "deal/items/deal_settings.h"
#include "deal/items/group_record.h"
#include "deal/record/deal.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/threads/thread_access.h"

namespace {

const std::string kDir = std::string(OCMO_TEST_DATA) + "/api/support";

// A fixture deal of tests/data/api/support, opened with `workers` pool workers forced on (0: no
// threads) and run at no prepayments; the caller checks the stage and reads group 0's cash
// flows.
struct ScenarioRun : OpenedWorkdeal {
  explicit ScenarioRun(const char *name, int32_t workers = 0)
      : OpenedWorkdeal(workers, name, kDir) {}
  std::string last_error() const { return handle_last_error(h); }
  cfassum &cfa() { return h->ocmo_cfassum; }
  const mb &group() const { return h->ocmo_cmop->v_groups[0]->run.gp_mb; }
  bool go() {
    double speeds[2] = {0.0, 0.0};
    ocmo_cashflows(h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
    return h->ocmo_run_stage == 4;
  }
};

// BALLOON opened for direct calls; at the end its pool block lets go of the test's vectors.
struct BalloonDeal : OpenedDeal {
  BalloonDeal() : OpenedDeal("BALLOON", kDir + " " + kDir) {}
  ~BalloonDeal() {
    if (!h) return;
    cfassum none{};
    cmoi_set_misc_scenario_info_for_poolcf(deal(), nullptr, nullptr, &none);
  }
};

// The handle's assumptions with a 5 CDR at 30 % severity and a 3-month recovery lag.
cfassum with_losses(const OCMO *h) {
  static double defaults[2] = {0.0, 5.0}, severity[2] = {0.0, 30.0};
  cfassum a = h->ocmo_cfassum;
  a.cfa_loss_type = 12;
  a.cfa_loss_n_defaults = a.cfa_loss_n_severity = 1;
  a.cfa_loss_vdefaults = defaults;
  a.cfa_loss_vseverity = severity;
  a.cfa_loss_recov_lag = 3;
  return a;
}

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

// A run with a balloon extension and cured non-performing loans hands the cure switch and the
// by-month delinquency vectors to the deal (the run goes on; the block's scenario settings follow
// the run's assumptions).
TEST(PoolScenarioInfo, CureAndByMonthDelinquenciesReachTheDeal) {
  ScenarioRun r("BALLOON");
  ASSERT_NE(r.h, nullptr) << r.last_error();
  double month1[2] = {0.0, 1.0};
  r.cfa().cfa_vballoon_extensions[0].balloonext_nmonths = 6;
  r.cfa().cfa_cure_non_performing = 1;
  r.cfa().cfa_vdelinqmon_rates[0] = month1;
  r.go();
  r.cfa().cfa_vdelinqmon_rates[0] = nullptr;
  ASSERT_EQ(r.h->ocmo_run_stage, 4) << r.last_error();
  const cmo_run_fields &run = r.h->ocmo_cmop->run;
  EXPECT_EQ(run.cure_non_performing, 1);
  EXPECT_EQ(run.cfa_vdelinqmon_rates[0], month1);
  EXPECT_EQ(run.delinqmon_on, 1);
}

// LOSSLOAN: the same level loan of 600,000 in a credit deal, run at no prepayments and a 0 CDR
// with a 3-month recovery lag. Initial defaults of 1, 2 and 0.5 % of the balance with severities
// of 40, 50 and 60 % are already in the recovery pipeline: they liquidate in periods 1 to 3 as
// 6,000, 12,000 and 3,000 of principal, recovering what the severity does not lose:
// 6,000 x 0.6 = 3,600, 12,000 x 0.5 = 6,000 and 3,000 x 0.4 = 1,200. Without them nothing
// liquidates.
TEST(PoolScenarioInfo, InitialDefaultsLiquidateThroughTheLag) {
  double init_def[4] = {0.0, 1.0, 2.0, 0.5}, init_sev[4] = {0.0, 40.0, 50.0, 60.0};
  double cdr[2] = {0.0, 0.0}, severity[2] = {0.0, 40.0};
  for (bool pipeline : {false, true}) {
    SCOPED_TRACE(pipeline);
    ScenarioRun r("LOSSLOAN");
    ASSERT_NE(r.h, nullptr) << r.last_error();
    cfassum &a = r.cfa();
    a.cfa_loss_type = 12;
    a.cfa_loss_n_defaults = a.cfa_loss_n_severity = 1;
    a.cfa_loss_vdefaults = cdr;
    a.cfa_loss_vseverity = severity;
    a.cfa_loss_recov_lag = 3;
    if (pipeline) {
      a.cfa_loss_vinit_defaults = init_def;
      a.cfa_loss_vinit_severity = init_sev;
    }
    r.go();
    a.cfa_loss_vdefaults = a.cfa_loss_vseverity = nullptr;
    a.cfa_loss_vinit_defaults = a.cfa_loss_vinit_severity = nullptr;
    ASSERT_EQ(r.h->ocmo_run_stage, 4) << r.last_error();
    const mb &g = r.group();
    ASSERT_NE(g.mb_vlossprincipal, nullptr);
    const double lost[3] = {6000.0, 12000.0, 3000.0}, recovered[3] = {3600.0, 6000.0, 1200.0};
    for (int p = 1; p <= 3; ++p) {
      SCOPED_TRACE(p);
      EXPECT_NEAR(g.mb_vlossprincipal[p], pipeline ? lost[p - 1] : 0.0, 1e-6);
      EXPECT_NEAR(g.mb_vrecovprincipal[p], pipeline ? recovered[p - 1] : 0.0, 1e-6);
    }
  }
}

// A deal-level call: the deal keeps the run's balloon-extension table, the entry in force reset
// to the first, and the run's delinquency rates; the block takes the loss part.
TEST(PoolScenarioInfo, DealLevelKeepsTheRunsTablesOnTheDeal) {
  BalloonDeal d;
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

  EXPECT_EQ(deal->run.delinqmon_on, 0);
  EXPECT_EQ(deal->run.cure_non_performing, 0);
  double month2[3] = {0.0, 1.0, 1.5};
  a.cfa_vdelinqmon_rates[1] = month2;
  a.cfa_cure_non_performing = 2;
  EXPECT_TRUE(cmoi_set_misc_scenario_info_for_poolcf(deal, nullptr, nullptr, &a));
  EXPECT_EQ(deal->run.cfa_vdelinqmon_rates[1], month2);
  EXPECT_EQ(deal->run.cfa_vdelinqmon_rates[0], nullptr);
  EXPECT_EQ(deal->run.delinqmon_on, 1);
  EXPECT_EQ(deal->run.cure_non_performing, 2);
  a.cfa_vdelinqmon_rates[1] = nullptr;
  EXPECT_TRUE(cmoi_set_misc_scenario_info_for_poolcf(deal, nullptr, nullptr, &a));
  EXPECT_EQ(deal->run.delinqmon_on, 0) << "a deal-level call starts the switch afresh";

  a.cfa_n_balloon_extensions = 99; // no more entries than the table has
  EXPECT_TRUE(cmoi_set_misc_scenario_info_for_poolcf(deal, nullptr, nullptr, &a));
  EXPECT_EQ(deal->run.balloonext_table_n, OCMO_MAX_BALLOON_EXTENSIONS);
  a = cfassum{};
  cmo_iloss_assumptions(deal, a); // the block lets go of the loss vectors
}

// Every scenario setting reaches the block field the loan calculator reads, at deal level: the
// switches and scalars whole (the advance fractions as the unadvanced 1 - value), the loss
// curves as the assumptions' own vectors with their counts.
TEST(PoolScenarioInfo, EverySettingReachesTheBlock) {
  BalloonDeal d;
  ASSERT_NE(d.h, nullptr);
  cmop deal = d.deal();
  static double v1[4] = {0.0, 1.0, 2.0, 3.0}, v2[4] = {0.0, 0.5, 0.25, 0.125};
  static int32_t lags[3] = {0, 2, 3};
  const cfassum base = with_losses(d.h);
  struct Case {
    const char *name;
    void (*set)(cfassum &);
    bool (*took)(const mb_head &);
  } cases[] = {
      {"cfa_loss_servicer_advances", [](cfassum &a) { a.cfa_loss_servicer_advances = 3; },
       [](const mb_head &h) { return h.mb_frac_mode == 3; }},
      {"cfa_loss_servicer_advance_p_frac / _i_frac",
       [](cfassum &a) {
         a.cfa_loss_servicer_advance_p_frac = 0.25;
         a.cfa_loss_servicer_advance_i_frac = 0.875;
       },
       [](const mb_head &h) { return h.mb_frac1 == 0.75 && h.mb_frac2 == 0.125; }},
      {"cfa_loss_n_servicer_advance_frac",
       [](cfassum &a) {
         a.cfa_loss_n_servicer_advance_frac = 3;
         a.cfa_loss_vservicer_advance_p_frac = v2;
         a.cfa_loss_vservicer_advance_i_frac = v1;
       },
       [](const mb_head &h) {
         return h.mb_frac_vlen == 3 && h.mb_vfrac1 == v2 && h.mb_vfrac2 == v1;
       }},
      {"cfa_total_repayment_rate",
       [](cfassum &a) {
         a.cfa_total_repayment_rate = 2;
         a.cfa_total_repayment_cap_defaults_frac = 1.5;
       },
       [](const mb_head &h) { return h.mb_def_prp_mode == 2 && h.mb_def_prp_cap == 1.5; }},
      {"cfa_loss_balloon_special", [](cfassum &a) { a.cfa_loss_balloon_special = 6; },
       [](const mb_head &h) { return h.mb_balloon_flags == 6; }},
      {"cfa_loss_matur_special", [](cfassum &a) { a.cfa_loss_matur_special = 1; },
       [](const mb_head &h) { return h.mb_liq_opts == 1; }},
      {"cfa_loss_vinit_defaults",
       [](cfassum &a) {
         a.cfa_loss_vinit_defaults = v1;
         a.cfa_loss_vinit_severity = v2;
       },
       [](const mb_head &h) { return h.mb_vhist_def == v1 && h.mb_vhist_sev == v2; }},
      {"cfa_loss_severity_method", [](cfassum &a) { a.cfa_loss_severity_method = 2; },
       [](const mb_head &h) { return h.mb_def_bits == 2u; }},
      {"cfa_allow_monthly_prepay", [](cfassum &a) { a.cfa_allow_monthly_prepay = 1; },
       [](const mb_head &h) { return h.mb_prp_monthly == 1 && h.mb_def_monthly == 0; }},
      {"cfa_allow_monthly_default", [](cfassum &a) { a.cfa_allow_monthly_default = 1; },
       [](const mb_head &h) { return h.mb_def_monthly == 1 && h.mb_prp_monthly == 0; }},
      {"cfa_n_prepaypenalty_haircut_rates",
       [](cfassum &a) {
         a.cfa_n_prepaypenalty_haircut_rates = 3;
         a.cfa_vprepaypenalty_haircut_rates = v1;
       },
       [](const mb_head &h) { return h.mb_ppen_vlen == 3 && h.mb_vpppct == v1; }},
      {"cfa_prepay_method", [](cfassum &a) { a.cfa_prepay_method = 1; },
       [](const mb_head &h) { return h.mb_prp_basis == 1; }},
      {"cfa_loss_vintseverity",
       [](cfassum &a) {
         a.cfa_loss_n_intseverity = 2;
         a.cfa_loss_vintseverity = v1;
       },
       [](const mb_head &h) { return h.mb_intloss_vlen == 2 && h.mb_vintloss == v1; }},
      {"cfa_loss_n_delayrec_frac",
       [](cfassum &a) {
         a.cfa_loss_n_delayrec_frac = 3;
         a.cfa_loss_vdelayrec_frac = v2;
       },
       [](const mb_head &h) {
         return h.mb_lagged_n == 3 && h.mb_nlag2 == 3 && h.mb_vliq2 == v2;
       }},
      {"cfa_loss_vrecov_lags",
       [](cfassum &a) {
         a.cfa_loss_n_recov_lags = 2;
         a.cfa_loss_vrecov_lags = lags;
       },
       [](const mb_head &h) { return h.mb_lag_vlen == 2 && h.mb_vlag == lags; }},
      {"cfa_loss_vpartliq_frac", [](cfassum &a) { a.cfa_loss_vpartliq_frac = v2; },
       [](const mb_head &h) { return h.mb_liq_n == 3 && h.mb_vliq == v2; }},
      {"cfa_n_delinq_rates",
       [](cfassum &a) {
         a.cfa_delinq_type = 2;
         a.cfa_n_delinq_rates = 3;
         a.cfa_vdelinq_rates = v1;
       },
       [](const mb_head &h) {
         return h.mb_curve_mode == 2 && h.mb_curve_vlen == 3 && h.mb_vcurve_rate == v1;
       }},
      {"cfa_n_delinq_recov_frac",
       [](cfassum &a) {
         a.cfa_n_delinq_recov_frac = 2;
         a.cfa_vdelinq_recov_frac = v2;
       },
       [](const mb_head &h) { return h.mb_curve_n == 2 && h.mb_nlag3 == 2 && h.mb_vcurve == v2; }},
  };
  const mb_head &h = deal->pool_mbp->hd;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    cfassum a = base;
    ASSERT_TRUE(cmoi_set_misc_scenario_info_for_poolcf(deal, nullptr, nullptr, &a));
    EXPECT_FALSE(c.took(h)) << "not there before the setting";
    c.set(a);
    ASSERT_TRUE(cmoi_set_misc_scenario_info_for_poolcf(deal, nullptr, nullptr, &a));
    EXPECT_TRUE(c.took(h));
    EXPECT_EQ(h.mb_def_type, 12);
    EXPECT_EQ(h.mb_rec_lag, 3);
  }
}

// A deal-level call without a loss type clears the loss counts it set; a pool-level one leaves
// them. A changed delinquency-recovery or delayed-recovery length resizes the block's loss-status
// buffers to that length + 1.
TEST(PoolScenarioInfo, LossCountsAndBuffersFollowTheRun) {
  BalloonDeal d;
  ASSERT_NE(d.h, nullptr);
  cmop deal = d.deal();
  mb &m = *deal->pool_mbp;
  double v[6] = {};
  int32_t lags[3] = {0, 2, 3};
  cfassum a = with_losses(d.h);
  a.cfa_loss_n_intseverity = a.cfa_loss_n_recov_lags = 2;
  a.cfa_loss_vintseverity = v;
  a.cfa_loss_vrecov_lags = lags;
  a.cfa_loss_vpartliq_frac = v;
  a.cfa_loss_n_delayrec_frac = 4;
  a.cfa_loss_vdelayrec_frac = v;
  a.cfa_n_delinq_recov_frac = 5;
  a.cfa_vdelinq_recov_frac = v;
  ASSERT_TRUE(cmoi_set_misc_scenario_info_for_poolcf(deal, nullptr, nullptr, &a));
  ASSERT_NE(m.mb_workp, nullptr);
  const mb_work &w = *m.mb_workp;
  EXPECT_EQ(w.fx.w_nlag2, 4);
  EXPECT_NE(w.w_vlag2, nullptr);
  EXPECT_EQ(w.fx.w_nlag3, 5);
  for (double *buffer : w.w_vlag3) EXPECT_NE(buffer, nullptr);
  a.cfa_n_delinq_recov_frac = 2;
  ASSERT_TRUE(cmoi_set_misc_scenario_info_for_poolcf(deal, nullptr, nullptr, &a));
  EXPECT_EQ(w.fx.w_nlag3, 2) << "resized to the new length";

  cfassum off = a;
  off.cfa_loss_type = 0;
  deal->run.force_loan_amort = off.cfa_force_loan_amort;
  ASSERT_TRUE(cmoi_set_misc_scenario_info_for_poolcf(deal, nullptr, &m, &off));
  EXPECT_EQ(m.hd.mb_intloss_vlen, 2) << "a pool-level call keeps the counts";
  ASSERT_TRUE(cmoi_set_misc_scenario_info_for_poolcf(deal, nullptr, nullptr, &off));
  const mb_head &h = m.hd;
  EXPECT_EQ(h.mb_def_vlen, 0);
  EXPECT_EQ(h.mb_sev_vlen, 0);
  EXPECT_EQ(h.mb_intloss_vlen, 0);
  EXPECT_EQ(h.mb_lag_vlen, 0);
  EXPECT_EQ(h.mb_lagged_n, 0);
  EXPECT_EQ(h.mb_liq_n, 0);
  EXPECT_EQ(w.fx.w_nlag2, 0);
}

// The severity method takes the bits of the deal's two severity settings; a revolving pool takes
// the reverse-mortgage prepayment method + 100.
TEST(PoolScenarioInfo, SeverityBitsAndRevolvingPrepayMethod) {
  BalloonDeal d;
  ASSERT_NE(d.h, nullptr);
  cmop deal = d.deal();
  cfassum a = d.h->ocmo_cfassum;
  a.cfa_loss_severity_method = 1;
  const struct {
    uint8_t excess, intloss;
    uint32_t bits;
  } cases[] = {{0, 0, 1}, {1, 0, 0x21}, {0, 1, 0x201}, {1, 1, 0x221}, {2, 2, 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.excess) << " " << int(c.intloss));
    deal->settings.treat_excess_loss_as_negative_recovery = c.excess;
    deal->settings.losssev_gross_recov_intloss_after_princ = c.intloss;
    ASSERT_TRUE(cmoi_set_misc_scenario_info_for_poolcf(deal, nullptr, nullptr, &a));
    EXPECT_EQ(deal->pool_mbp->hd.mb_def_bits, c.bits);
  }
  deal->settings.treat_excess_loss_as_negative_recovery = 0;
  deal->settings.losssev_gross_recov_intloss_after_princ = 0;

  pool *pip = deal->run.pools;
  ASSERT_NE(pip, nullptr);
  const int8_t category = pip->pi_category;
  a.cfa_prepay_method = 1;
  a.cfa_revprp_method = 3;
  mb &m = *deal->pool_mbp;
  deal->run.force_loan_amort = a.cfa_force_loan_amort;
  pip->pi_category = 12;
  ASSERT_TRUE(cmoi_set_misc_scenario_info_for_poolcf(deal, pip, &m, &a));
  EXPECT_EQ(m.hd.mb_prp_basis, 103);
  pip->pi_category = category;
  ASSERT_TRUE(cmoi_set_misc_scenario_info_for_poolcf(deal, pip, &m, &a));
  EXPECT_EQ(m.hd.mb_prp_basis, 1);
}

// Inside the caller's prepayment function (pool level with a pool) a deal with losses may not
// go beyond the delayed-recovery and delinquency-recovery months the pools were set up with, nor
// beyond the top deal's recovery lag; each refusal names the deal and both values.
TEST(PoolScenarioInfo, PoolLevelLimitsAreTheDealLevelSettings) {
  BalloonDeal d;
  ASSERT_NE(d.h, nullptr);
  cmop deal = d.deal();
  deal->hdr.asset_types = {3};
  cfassum a = d.h->ocmo_cfassum;
  a.cfa_loss_n_delayrec_frac = 2;
  a.cfa_n_delinq_recov_frac = 1;
  a.cfa_loss_recov_lag = 4;
  ASSERT_TRUE(cmoi_set_misc_scenario_info_for_poolcf(deal, nullptr, nullptr, &a));
  EXPECT_EQ(deal->run.delay_max, 2);
  EXPECT_EQ(deal->run.loss_recov_lag, 4);
  pool *pip = deal->run.pools;
  mb &m = *deal->pool_mbp;
  deal->run.force_loan_amort = a.cfa_force_loan_amort;
  const struct {
    void (*set)(cfassum &);
    const char *message;
  } cases[] = {
      {[](cfassum &) {}, nullptr},
      {[](cfassum &x) { x.cfa_loss_n_delayrec_frac = 3; },
       "For deal BALLOON number of months after liquidation over which delayed recoveries occur "
       "cfa_loss_n_delayrec_frac (3) exceeds initial setting for the deal (2) before calling "
       "ocmo_cashflows"},
      {[](cfassum &x) { x.cfa_n_delinq_recov_frac = 3; },
       "For deal BALLOON delinq payment recovery delay months cfa_n_delinq_recov_frac (3) "
       "exceeds initial setting before calling ocmo_cashflows (2)"},
      {[](cfassum &x) { x.cfa_loss_recov_lag = 5; },
       "For deal BALLOON number of recovery months after default cfa_loss_recov_lag (5) exceeds "
       "initial setting before calling ocmo_cashflows (4)"},
  };
  cmoerrp e = cm_thread_get_cmoerrp(deal);
  for (const auto &c : cases) {
    cfassum x = a;
    c.set(x);
    const int raised =
        cm_run_in_frame(e, [&] { cmoi_set_misc_scenario_info_for_poolcf(deal, pip, &m, &x); });
    if (!c.message) {
      EXPECT_EQ(raised, 0) << e->msgbuf;
      continue;
    }
    EXPECT_NE(raised, 0);
    EXPECT_EQ(std::string(e->msgbuf).rfind(c.message, 0), 0u) << e->msgbuf;
  }
  deal->hdr.asset_types.clear();
}

// Inside the caller's prepayment function an aggregate loss, speed or delinquency type needs the
// run to have been prepared for it (the run's conversion bits).
TEST(PoolScenarioInfo, AggregateTypesNeedThePreparedRun) {
  BalloonDeal d;
  ASSERT_NE(d.h, nullptr);
  cmop deal = d.deal();
  const cfassum base = with_losses(d.h);
  const struct {
    int32_t loss, speed, delinq, bit;
    const char *head;
  } cases[] = {
      {16, 0, 0, CMO_CONV_AGG_LOSS,
       "ocmop->ocmo_cfassum.cfa_loss_type equal to OCMODEFAULT_VAGGMDR within user's prepay fcn."},
      {21, 0, 0, CMO_CONV_AGG_LOSS,
       "ocmop->ocmo_cfassum.cfa_loss_type equal to OCMODEFAULT_VORIGAGGMDR within user's prepay "
       "fcn."},
      {23, 0, 0, CMO_CONV_AGG_LOSS,
       "ocmop->ocmo_cfassum.cfa_loss_type equal to OCMODEFAULT_VAGGMDR within user's prepay fcn."},
      {0, 26, 0, CMO_CONV_AGG_SPEED,
       "ocmop->ocmo_cfassum.cfa_speed_type equal to OCMOSPDT_VORIGAGGSMM within user's prepay "
       "fcn."},
      {0, 0, 1, CMO_CONV_AGG_DELINQ,
       "ocmop->ocmo_cfassum.cfa_delinq_type equal to OCMODELINQTYPE_AGG within user's prepay "
       "fcn."},
  };
  mb &m = *deal->pool_mbp;
  pool *pip = deal->run.pools;
  deal->run.force_loan_amort = base.cfa_force_loan_amort;
  cmoerrp e = cm_thread_get_cmoerrp(deal);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.head);
    cfassum a = base;
    a.cfa_loss_type = c.loss;
    a.cfa_speed_type = c.speed;
    a.cfa_delinq_type = c.delinq;
    deal->run.conv_bits = CMO_CONV_AGG_SPEED | CMO_CONV_AGG_LOSS | CMO_CONV_AGG_DELINQ;
    deal->run.conv_bits &= ~c.bit;
    EXPECT_NE(
        cm_run_in_frame(e, [&] { cmoi_set_misc_scenario_info_for_poolcf(deal, pip, &m, &a); }),
        0);
    EXPECT_EQ(std::string(e->msgbuf).rfind(std::string(c.head) + "\nPlease, set ", 0), 0u)
        << e->msgbuf;
    deal->run.conv_bits = c.bit;
    EXPECT_EQ(
        cm_run_in_frame(e, [&] { cmoi_set_misc_scenario_info_for_poolcf(deal, pip, &m, &a); }),
        0)
        << e->msgbuf;
  }
  deal->run.conv_bits = 0;
}

// Pool level: assumptions that are the top handle's own leave the block's vectors alone; a loss
// type whose default vector the block lacks is fatal, named as inside the caller's prepayment
// function.
TEST(PoolScenarioInfo, PoolLevelKeepsTheHandlesVectorsAndChecksTheBlock) {
  BalloonDeal d;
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
  BalloonDeal d;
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

// Before a pool's first engine period the deal's current assumptions reach the pool's block: the
// penalty part only with the prepayment-penalty switch, the loss part only with a loss switch.
TEST(PoolScenarioInfo, FirstEnginePeriodTakesTheCurrentAssumptions) {
  BalloonDeal d;
  ASSERT_NE(d.h, nullptr);
  cmop deal = d.deal();
  pool *pip = deal->run.pools;
  mb &m = *deal->pool_mbp;
  cfassum &a = d.h->ocmo_cfassum;
  a.cfa_loss_servicer_advances = 3;
  a.cfa_include_prepaypenalty = 5;
  deal->run.force_loan_amort = a.cfa_force_loan_amort;
  const struct {
    bool losses, penalties;
  } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.losses << " " << c.penalties);
    m.hd.mb_frac_mode = 1;
    deal->include_prepaypenalty = 0;
    deal->hdr.asset_types.clear();
    if (c.losses) deal->hdr.asset_types = {3};
    deal->coll.has_prepay_penalties = c.penalties;
    cm_set_loan_misc_scenario_info_for_poolcf(deal, pip, &m);
    EXPECT_EQ(m.hd.mb_frac_mode, c.losses ? 3 : 1);
    EXPECT_EQ(deal->include_prepaypenalty, c.penalties ? 5 : 0);
  }
  deal->hdr.asset_types.clear();
  deal->coll.has_prepay_penalties = 0;
}

// A pool converted under another cfa_force_loan_amort is converted again under the run's: 2
// keeps the loan from amortising; the deal remembers the value, so the next call converts no more.
TEST(PoolScenarioInfo, ChangedForcedAmortisationConvertsThePoolAgain) {
  BalloonDeal d;
  ASSERT_NE(d.h, nullptr);
  cmop deal = d.deal();
  pool *pip = deal->run.pools;
  mb &m = *deal->pool_mbp;
  deal->run.force_loan_amort = 0;
  cm_pi_to_mbs(deal, pip, &m);
  ASSERT_NE(m.hd.mb_amort_start_age, 9999);
  cfassum a = d.h->ocmo_cfassum;
  a.cfa_force_loan_amort = 2;
  ASSERT_TRUE(cmoi_set_misc_scenario_info_for_poolcf(deal, pip, &m, &a));
  EXPECT_EQ(m.hd.mb_amort_start_age, 9999);
  EXPECT_EQ(deal->run.force_loan_amort, 2);
  m.hd.mb_amort_start_age = 0;
  ASSERT_TRUE(cmoi_set_misc_scenario_info_for_poolcf(deal, pip, &m, &a));
  EXPECT_EQ(m.hd.mb_amort_start_age, 0) << "already converted under 2";
  deal->run.force_loan_amort = 0;
}

// LOSSLOAN at 12 CDR (a monthly 1 - 0.88^(1/12) = 0.0105962410), 40 % severity and a 3-month
// recovery lag, each scenario setting the calculator reads changing the run as it should. Period
// 1 defaults 600,000 x 0.0105962410 = 6,357.744621; with no servicer advancing (the handle's
// cfa_loss_servicer_advances 0) its interest of 31.788723 is lost and 593,642.255379 x 0.005 =
// 2,968.211277 is paid; the default liquidates in period 4 recovering 60 %: 3,814.646773.
// - full advancing (1): the whole 3,000 of interest and 597.303151 of scheduled principal are
//   paid; with half the interest advanced 3,000 - 31.788723 / 2 = 2,984.105638;
// - a recovery-lag vector of 1 month liquidates the default in period 2;
// - delayed recoveries of half over 3 months: nothing recovered at liquidation, half of
//   3,814.646773 = 1,907.323386 two months later;
// - partial liquidation of half a month after default: 3,178.872311 in period 2;
// - total repayment (mode 1): defaults come out of the prepayments, none at 0 CPR.
TEST(PoolScenarioInfo, SettingsTheCalculatorReadsChangeTheRun) {
  static double cdr[2] = {0.0, 12.0}, severity[2] = {0.0, 40.0};
  static double half[4] = {0.0, 0.5, 0.5, 0.5};
  static int32_t lag1[2] = {0, 1};
  enum Vect { kPrin, kInt, kLoss, kRecov };
  struct Case {
    const char *name;
    void (*set)(cfassum &);
    std::vector<std::tuple<Vect, int, double>> expected;
  } cases[] = {
      {"no advancing", [](cfassum &) {},
       {{kInt, 1, 2968.211277}, {kLoss, 3, 0.0}, {kLoss, 4, 6357.744621}, {kRecov, 4, 3814.646773}}},
      {"full advancing", [](cfassum &a) { a.cfa_loss_servicer_advances = 1; },
       {{kInt, 1, 3000.0}, {kPrin, 1, 597.303151}}},
      {"half the interest advanced",
       [](cfassum &a) {
         a.cfa_loss_servicer_advances = 1;
         a.cfa_loss_servicer_advance_i_frac = 0.5;
       },
       {{kInt, 1, 2984.105638}}},
      {"recovery-lag vector",
       [](cfassum &a) {
         a.cfa_loss_n_recov_lags = 1;
         a.cfa_loss_vrecov_lags = lag1;
       },
       {{kLoss, 2, 6357.744621}, {kRecov, 2, 3814.646773}}},
      {"delayed recoveries",
       [](cfassum &a) {
         a.cfa_loss_n_delayrec_frac = 3;
         a.cfa_loss_vdelayrec_frac = half;
       },
       {{kLoss, 4, 6357.744621}, {kRecov, 4, 0.0}, {kRecov, 6, 1907.323386}}},
      {"partial liquidation", [](cfassum &a) { a.cfa_loss_vpartliq_frac = half; },
       {{kLoss, 2, 3178.872311}}},
      {"total repayment", [](cfassum &a) { a.cfa_total_repayment_rate = 1; },
       {{kInt, 1, 3000.0}, {kLoss, 4, 0.0}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ScenarioRun r("LOSSLOAN");
    ASSERT_NE(r.h, nullptr) << r.last_error();
    cfassum &a = r.cfa();
    const cfassum opened = a;
    a.cfa_loss_type = 12;
    a.cfa_loss_n_defaults = a.cfa_loss_n_severity = 1;
    a.cfa_loss_vdefaults = cdr;
    a.cfa_loss_vseverity = severity;
    a.cfa_loss_recov_lag = 3;
    c.set(a);
    r.go();
    a = opened;
    ASSERT_EQ(r.h->ocmo_run_stage, 4) << r.last_error();
    const mb &g = r.group();
    const double *const v[] = {g.mb_vprincipal, g.mb_vinterest, g.mb_vlossprincipal,
                               g.mb_vrecovprincipal};
    for (const auto &[which, p, value] : c.expected) {
      ASSERT_NE(v[which], nullptr);
      EXPECT_NEAR(v[which][p], value, 1e-6) << "vector " << which << ", period " << p;
    }
  }
}

} // namespace
