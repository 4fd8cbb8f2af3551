// The collateral run set-up: the run's collateral periods for a plain deal, a termination date,
// quarterly payment rules, a reinvestment end and an overridden collateral; a child deal's
// reuse of its known results; the set-up's two fatal messages; the reinvestment state; the
// bounded pay-period searches; the report of a scenario longer than the deal's vectors.
//
// The fixture's run starts at deal period 1, which pays on 2024-01-25; its pools' longest
// remaining term is 360 months, so the plain run needs 360 collateral periods.
#include "collateral/run/run_setup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "deal/items/pools.h"
#include "parser/derivation/collat_terms.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/run_fixture.h"
#include "support/taking_trap.h"

namespace {

struct RunSetup : RunFixture {
  void SetUp() override {
    RunFixture::SetUp();
    deal->vect_len = 400;
    deal->clock.startper = 1;
    deal->clock.first_pay_per = 1;
    deal->clock.curper_anchor_date = 20240125;
    deal->clock.coll_per1_paydate = 20240125;
    deal->clock.coll_base_paydate = 20231225;
    terms(360);
  }
  // The collateral terms as their set-up leaves them: the longest remaining term in months and
  // the periods of the longest remaining and life terms.
  void terms(int32_t months) {
    deal->coll.max_remterm = deal->coll.saved_max_remterm = months;
    run().init_max_remterm_per = run().init_max_lifeterm_per = months;
  }
  cmo_collat_run &run() { return cm_collat_run(deal); }
  int32_t setup(int32_t reset = 1) {
    int32_t n = -1;
    EXPECT_EQ(d.run([&] { n = cmo_setup_collat_cf(deal, reset); }), 0) << d.msg();
    return n;
  }
};

TEST_F(RunSetup, CollateralPeriodsOfTheRun) {
  struct Case {
    const char *why;
    void (*arrange)(RunSetup &);
    int32_t periods;
  } cases[] = {
      {"plain: the longest remaining term", [](RunSetup &) {}, 360},
      {"a termination date inside the term changes nothing",
       [](RunSetup &t) { t.deal->clock.terminate_date = 20340125; }, 360},
      {"a termination date after it: months from 2024-01 to 2055-01, plus 1",
       [](RunSetup &t) { t.deal->clock.terminate_date = 20550125; }, 12 * 31 + 1},
      {"a final date counts like a termination date",
       [](RunSetup &t) { t.run().final_date = 20550125; }, 12 * 31 + 1},
      {"quarterly pay rules (3, 6, ...): period 361 waits two periods for 363",
       [](RunSetup &t) {
         t.terms(361);
         t.deal->clock.max_clock_months = 3;
         t.deal->clock.dci.dci_freq = 3;
         t.deal->clock.first_pay_per = 3;
       },
       363},
      {"quarterly pay rules ending on a pay-rule period: no extension",
       [](RunSetup &t) {
         t.deal->clock.max_clock_months = 3;
         t.deal->clock.dci.dci_freq = 3;
         t.deal->clock.first_pay_per = 3;
       },
       360},
      {"an overridden collateral of 100 periods runs 99",
       [](RunSetup &t) { t.run().override_nper = 100; }, 99},
      {"an override of one period still runs one", [](RunSetup &t) { t.run().override_nper = 1; },
       1},
      {"bond-value mode takes the life-term period",
       [](RunSetup &t) {
         t.run().init_max_lifeterm_per = 370;
         t.d.handle.ocmo_bv_coll_mode = 1;
       },
       370},
      {"a collateral-to-deal offset of 4 periods is added",
       [](RunSetup &t) { t.run().coll_to_deal_offset = 4; }, 364},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    c.arrange(*this);
    EXPECT_EQ(setup(), c.periods);
    // The next case starts from the fixture's deal again.
    deal->clock.terminate_date = 0;
    deal->clock.max_clock_months = 0;
    deal->clock.dci.dci_freq = 1;
    deal->clock.first_pay_per = 1;
    d.handle.ocmo_bv_coll_mode = 0;
    run() = cmo_collat_run{};
    terms(360);
  }
}

// Every run starts from the terms as set up and parsed, whatever the run before it changed.
TEST_F(RunSetup, EveryRunStartsFromTheInitialTerms) {
  run().override_nper = 100;
  EXPECT_EQ(setup(), 99);
  EXPECT_EQ(deal->coll.max_remterm, 99);
  EXPECT_EQ(run().max_lifeterm_bound, 99) << "period 1 - 1 + 99 months";
  run().override_nper = 0;
  EXPECT_EQ(setup(), 360);
  EXPECT_EQ(deal->coll.max_remterm, 360) << "the parsed maximum is back";
  EXPECT_EQ(run().last_collper, 360);
  EXPECT_EQ(run().base_month, 12) << "the collateral base date's month";
  EXPECT_EQ(run().ovrd_base_month, 12);
}

TEST_F(RunSetup, ResetClearsTheRunStateAndSetsTheLastPeriod) {
  run().run_word = 7;
  run().run_flag = 1;
  run().credit_support_state = 3;
  setup(0);
  EXPECT_EQ(run().run_word, 7) << "kept without reset";
  EXPECT_EQ(run().credit_support_state, 0) << "cleared by every set-up";
  EXPECT_EQ(run().run_lastper, 0) << "no last period without reset";
  setup(1);
  EXPECT_EQ(run().run_word, 0);
  EXPECT_EQ(run().run_flag, 0);
  EXPECT_EQ(run().run_lastper, 360);
}

TEST_F(RunSetup, ReinvestmentEnd) {
  deal->clock.reinv_end_date = 20240625;
  setup();
  EXPECT_EQ(run().run_reinv_end_date, 20240625);
  EXPECT_EQ(run().reinv_end_idx, 6) << "deal period 6 is collateral period 6";
  // In payment-by-payment mode the run's own end date counts when it is later.
  d.handle.ocmo_pmt_to_pmt_mode = 1;
  run().pmt_run_reinv_end_date = 20240925;
  setup();
  EXPECT_EQ(run().run_reinv_end_date, 20240925);
  EXPECT_EQ(run().reinv_end_idx, 9);
  d.handle.ocmo_pmt_to_pmt_mode = 0;
}

TEST_F(RunSetup, ChildDealReusingItsPreviousResults) {
  d.handle.ocmo_use_reremic_prev_cf_run_results = 1;
  deal->sub_level = 1;
  run().has_run_before = 1;
  setup();
  EXPECT_EQ(run().known_cf, 1);
  EXPECT_EQ(run().known_cf_per, 9999);
  // Told to reuse results before it ever ran.
  run().has_run_before = 0;
  EXPECT_NE(d.run([&] { cmo_setup_collat_cf(deal, 1); }), 0);
  EXPECT_EQ(d.msg().find("Flag ocmo_use_reremic_prev_cf_run_results set incorrectly for deal "
                         "TESTDEAL. Cashflows should run at least once before setting this flag"),
            0u)
      << d.msg();
  // Without the flag a child that does not run for its parent forgets its known results.
  d.handle.ocmo_use_reremic_prev_cf_run_results = 0;
  run().known_cf = 1;
  run().running_for_parent = 1;
  setup();
  EXPECT_EQ(run().known_cf, 1) << "running for the parent keeps them";
  run().running_for_parent = 0;
  setup();
  EXPECT_EQ(run().known_cf, 0);
  EXPECT_EQ(run().known_cf_per, 0);
  deal->sub_level = 0;
}

TEST_F(RunSetup, ChangedCollateralListStopsTheRun) {
  run().collat_list_changed = 1;
  EXPECT_NE(d.run([&] { cmo_setup_collat_cf(deal, 1); }), 0);
  EXPECT_EQ(d.msg().find(" OCMOADDLINFO_SET_PI_INFO had modified collat_list. Need to call "
                         "ocmo_replace_collat_list() "),
            0u)
      << d.msg();
  // When the error comes back the set-up still returns its count and leaves the state alone.
  TakingTrap trap(deal);
  run().reinv_state = 2;
  EXPECT_EQ(cmo_setup_collat_cf(deal, 1), 360);
  EXPECT_TRUE(trap.took("OCMOADDLINFO_SET_PI_INFO had modified collat_list"));
  EXPECT_EQ(run().reinv_state, 2) << "the reinvestment state is not chosen after the error";
}

TEST_F(RunSetup, ReinvestmentState) {
  pool a{}, b{};
  a.pi_next = &b;
  a.pi_delay_days = b.pi_delay_days = 24;
  deal->run.pools = &a;
  double rates[1] = {5.0};
  struct Case {
    const char *why;
    uint8_t state, own_reinv;
    int32_t n_rates, setting, terminate, b_delay;
    uint8_t cf_reinv_type;
    uint8_t want;
  } cases[] = {
      {"off stays off", 1, 1, 1, 0, 0, 24, 0, 1},
      {"no reinvestment definition and no run rates", 2, 0, 0, 0, 0, 24, 0, 4},
      {"run rates, CF_REINV_TYPE given", 2, 0, 1, 0, 0, 24, 1, 6},
      {"own definition and a termination date", 3, 1, 0, 0, 20300125, 24, 0, 6},
      {"a positive reinvestment setting", 2, 1, 0, 1, 0, 17, 0, 5},
      {"the pools share their delay", 2, 1, 0, 0, 0, 24, 0, 5},
      {"one pool's delay differs", 2, 1, 0, 0, 0, 19, 0, 6},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    run().reinv_state = c.state;
    deal->hdr.cf_reinv.defined = c.own_reinv;
    deal->hdr.cf_reinv.setting = c.setting;
    d.handle.ocmo_n_cashflow_reinv_rates = c.n_rates;
    d.handle.ocmo_vcashflow_reinv_rates = c.n_rates ? rates : nullptr;
    deal->clock.terminate_date = c.terminate;
    deal->items.cf_reinv_type_set = c.cf_reinv_type;
    b.pi_delay_days = static_cast<uint8_t>(c.b_delay);
    setup();
    EXPECT_EQ(run().reinv_state, c.want);
    EXPECT_EQ(run().has_own_reinv, c.own_reinv) << "the run reads the deal's own definition";
    EXPECT_EQ(run().reinv_setting, c.setting);
  }
  deal->hdr.cf_reinv = {};
  d.handle.ocmo_vcashflow_reinv_rates = nullptr;
  deal->clock.terminate_date = 0;
  deal->run.pools = nullptr;
}

// The pay-rule search stops at the deal clock's limit: a clock whose last pay-rule period is 3
// never pays again after it.
TEST_F(RunSetup, PayRuleSearchIsBounded) {
  deal->clock.max_clock_months = 3;
  deal->clock.dci.dci_payrule_pers = {3};
  int32_t e = -1;
  ASSERT_EQ(d.run([&] { e = cm_calc_nonmonthly_remterm_ext(deal, 10, 0); }), 0) << d.msg();
  EXPECT_EQ(e, CMO_PAYRULE_SEARCH_LIMIT);
  ASSERT_EQ(d.run([&] { e = cm_calc_nonmonthly_remterm_ext(deal, 2, 0); }), 0) << d.msg();
  EXPECT_EQ(e, 1);
  deal->clock.max_clock_months = 1;
  ASSERT_EQ(d.run([&] { e = cm_calc_nonmonthly_remterm_ext(deal, 10, 1); }), 0) << d.msg();
  EXPECT_EQ(e, 0) << "a deal paying monthly without block schedules waits for nothing";
}

TEST_F(RunSetup, LifeTermBound) {
  struct Case {
    int8_t term_mode;
    int32_t startper, bound, bound2, want;
  } cases[] = {
      {0, 1, 0, 0, 360},     // period 1 - 1 + 360 months
      {0, 5, 0, 0, 364},     // counted from period 5
      {1, 5, 0, 0, 360},     // term mode: the larger of the months and the first period
      {1, 400, 0, 0, 400},
      {0, 1, 500, 0, 500},   // never lowered
      {0, 1, 0, 420, 420},   // the second bound counts
  };
  for (const Case &c : cases) {
    run().term_mode = c.term_mode;
    deal->clock.startper = c.startper;
    run().max_lifeterm_bound = c.bound;
    run().max_lifeterm_bound2 = c.bound2;
    cm_set_max_pools_lifeterm(deal);
    EXPECT_EQ(run().max_lifeterm_bound, c.want) << int(c.term_mode) << " " << c.startper;
  }
  deal->clock.startper = 1;
}

TEST_F(RunSetup, ScenarioLongerThanTheVectors) {
  deal->store.max_coll_nper = 420;
  struct Case {
    int32_t via_no_max;
    const char *text;
  } cases[] = {
      {1, "For deal TESTDEAL, supplied forecasting assumptions require a cashflow vector length "
          "(500) which exceeds the deal's default maximum (420). This scenario can be run if you "
          "override the default maximum when loading the deal with OCMO_NO_MAX_CF_VECTSIZE, set "
          "it to at least 500 or increase it by at least 80"},
      {0, "For deal TESTDEAL, supplied forecasting assumptions require a cashflow vector length "
          "(500) which exceeds the deal's default maximum (420). This scenario can be run if you "
          "override the default maximum when loading the deal  set it to at least 500 or "
          "increase it by at least 80"},
  };
  for (const Case &c : cases) {
    EXPECT_NE(d.run([&] {
      cmo_max_cf_vectsize_err(
          deal, "supplied forecasting assumptions require a cashflow vector length", c.via_no_max,
          500);
    }), 0);
    EXPECT_EQ(d.msg().find(c.text), 0u) << d.msg();
  }
}

// Every run starts from the terms that the collateral terms' set-up (SIZE_VECTORS) leaves: the
// period of the longest remaining term and that of the longest life term, both reaching the
// termination date (2055-01-25 is 31 years and one period after the first pay date).
TEST_F(RunSetup, StartsFromTheCollateralTerms) {
  const struct {
    int32_t startper, months, terminate, remterm_per, lifeterm_per, periods;
    const char *why;
  } cases[] = {
      {1, 360, 0, 360, 360, 360, "from the deal's first period"},
      {13, 348, 0, 360, 360, 360, "a run a year on: the same last period"},
      {1, 360, 20550125, 373, 373, 373, "the termination date lies beyond the pools"},
  };
  for (const auto &c : cases) {
    deal->clock.startper = c.startper;
    deal->clock.first_paydate = 20240125;
    deal->clock.terminate_date = c.terminate;
    deal->coll.max_remterm = deal->coll.saved_max_remterm = c.months;
    run() = cmo_collat_run{};
    ASSERT_EQ(d.run([&] { cm_setup_collat_terms(deal, 0); }), 0) << d.msg();
    EXPECT_EQ(run().init_max_remterm_per, c.remterm_per) << c.why;
    EXPECT_EQ(run().init_max_lifeterm_per, c.lifeterm_per) << c.why;
    if (c.startper != 1) continue;
    EXPECT_EQ(setup(), c.periods) << c.why;
  }
  deal->clock.terminate_date = 0;
}

} // namespace
