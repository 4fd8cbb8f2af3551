// The run initialisation on a fixture deal: the balances of the start set, the run values reset,
// the clock, the schedules' check, the known periods posted from a tranche's history, and the
// parse driver's status reset through the engine's service.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "clock/clock_setup.h"
#include "clock/deal_clock.h"
#include "clock/reported_history.h"
#include "deal/items/deal_items.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/engine_services.h"
#include "parser/driver/payment_init_stage.h"
#include "payment/interest/block_earnings.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"
#include "payment/period/known_cashflows.h"
#include "payment/period/period_fixture.h"
#include "deal/items/group_record.h"
#include "deal/items/waterfall_records.h"
#include "deal/runstate/groups.h"
#include "deal/items/hedges.h"
#include "deal/items/classes.h"
#include "deal/items/symvar_table.h"
#include "deal/items/definevar.h"
#include "deal/items/standardized_vars.h"
#include "deal/items/stdvar_lists.h"
#include "clock/tranche_balances.h"
#include "payment/period/period_loop.h"
#include "payment/period/period_steps.h"
#include "parser/front/number_or_expr.h"
#include "payment/period/run_init.h"
#include "payment/posting/tranche_mapping.h"
#include "symbols/functions/symvar_values.h"
#include "support/taking_trap.h"

TEST(RunInit, BalancesComeFromTheStartSet) {
  struct Case {
    double origbal, factor, latest_factor;
    uint8_t update_applied;
    double balance;
    const char *why;
  };
  const Case cases[] = {
      {6000000.0, 1.0, 0.5, 0, 6000000.0, "deal file: factor x original balance"},
      {6000000.0, 0.8, 0.5, 1, 3000000.0, "latest update: its factor x original balance"},
      {0.0, 0.25, 0.5, 0, 0.25, "original balance below 0.0005: the factor itself"},
      {0.0001, 0.25, 0.75, 1, 0.75, "the same with the latest update's factor"},
  };
  for (const Case &c : cases) {
    OpenedDeal d;
    ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
    cmop deal = d.deal;
    blkp b = deal->items.cmo_blkp_list;
    b->blk_origbal = c.origbal;
    b->blk_factor = c.factor;
    b->blk_latest_factor = c.latest_factor;
    deal->clock.has_cdu_files = c.update_applied;
    // The latest update's shortfalls, INTEREST_LOSS and PRINCIPAL_LOSS.
    b->blk_latest_shortfall[0] = 9.0;
    b->blk_latest_shortfall[2] = 4.0;
    // What a run leaves behind.
    b->blk_curbal = 123.0;
    b->blk_begbal = 456.0;
    b->blk_accum_shortfall[0] = 7.0;
    b->blk_accum_shortfall[2] = 3.0;
    b->blk_wdbal = 3.0;
    deal->items.rules.run.cmo_deal_cash = 55.0;
    deal->items.rules.run.cmo_bv = 44.0;
    cm_period_run(deal).int_paid_phase = 1;
    cm_payinit(deal, 0);
    EXPECT_DOUBLE_EQ(b->blk_curbal, c.balance) << c.why;
    EXPECT_DOUBLE_EQ(b->blk_begbal, c.balance) << c.why;
    EXPECT_DOUBLE_EQ(b->blk_notional_bal, c.balance) << c.why;
    // The deal-file set clears the accumulated shortfalls and writedowns; the latest update's
    // are the update's own, its writedown balance its PRINCIPAL_LOSS shortfall.
    EXPECT_EQ(b->blk_accum_shortfall[0], c.update_applied ? 9.0 : 0.0) << c.why;
    EXPECT_EQ(b->blk_accum_shortfall[2], c.update_applied ? 4.0 : 0.0) << c.why;
    EXPECT_EQ(b->blk_wdbal, c.update_applied ? 4.0 : 0.0) << c.why;
    EXPECT_EQ(deal->items.rules.run.cmo_deal_cash, 0.0) << c.why;
    EXPECT_EQ(deal->items.rules.run.cmo_bv, 0.0) << c.why;
    EXPECT_EQ(cm_period_run(deal).int_paid_phase, 0) << c.why;
    EXPECT_EQ(cm_period_run(deal).lastpay_curper, deal->clock.startper - 1) << c.why;
    // The clock ends at the run's first period.
    EXPECT_EQ(deal->curper, deal->clock.startper) << c.why;
    EXPECT_EQ(deal->clock.collatper, 1) << c.why;
  }
}

// A block with INTBAL_DELAY 1 starts its interest balance from the start set, as it stood
// before the run: B follows NOTIONAL WITH BLOCK 1 (A, 6,000,000), so it accrues on its
// 4,000,000 prorated by A's factor, not on its own face balance. The interest balance holds 0
// before the run, as an earlier run leaves it once the block is paid off.
TEST(RunInit, DelayedInterestBalanceStartsFromTheStartNotional) {
  struct Case {
    bool notional;
    uint8_t update_applied;
    double accruing;
    const char *why;
  };
  const Case cases[] = {
      {true, 0, 2'000'000.0, "deal file: 4,000,000 x A's factor 0.5"},
      {true, 1, 1'000'000.0, "latest update: 4,000,000 x A's latest factor 0.25"},
      {false, 0, 4'000'000.0, "a block that is not notional: its start balance"},
  };
  for (const Case &c : cases) {
    OpenedDeal d;
    ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
    cmop deal = d.deal;
    blkp a = deal->items.cmo_blkp_list;
    ASSERT_NE(a, nullptr);
    blkp b = a->blk_next;
    ASSERT_NE(b, nullptr);
    a->blk_factor = 0.5;
    a->blk_latest_factor = 0.25;
    b->blk_latest_factor = 1.0;
    if (c.notional) {
      b->blk_notional = 3; // NOTIONAL WITH BLOCK
      b->blk_notional_group = a->blk_no;
    }
    b->blk_intbal_delay = 1;
    b->blk_accr_bal = 0.0;
    deal->clock.has_cdu_files = c.update_applied;
    cm_payinit(deal, 0);
    EXPECT_DOUBLE_EQ(b->blk_curbal, 4'000'000.0) << c.why;
    EXPECT_DOUBLE_EQ(b->blk_accr_bal, c.accruing) << c.why;
    // The first period's interest is earned on that balance.
    EXPECT_NEAR(cmo_earnings_on_block(deal, b, 30, 0), c.accruing * b->blk_curcpn / 1200.0, 1e-6)
        << c.why;
  }
}

// What a run changes besides the balances comes back from the start set the deal's update
// state selects: the coupons, the paying-down states and first principal dates, the class
// shortfalls, the crossover, the bond value and what was advanced beyond it, the symbol
// variables the rules set, and the groups' loss, liquidation and default totals.
TEST(RunInit, RunValuesComeFromTheStartSet) {
  struct Case {
    uint8_t update_applied;
    double coupon, prev_coupon, allocation, wdbalint, interest_short;
    int32_t crossover;
    double symvar;
    double loss_accum, hazard_accum, liquidated, defaulted;
    const char *why;
  };
  const Case cases[] = {
      {0, 6.0, 6.25, 0.0, 0.0, 3.0, 0, 30.0, 0.0, 0.0, 0.0, 0.0, "deal file"},
      {1, 5.5, 5.75, 100.0, 200.0, 0.0, 20240425, 40.0, 1100.0, 11.0, 2200.0, 3300.0,
       "latest update"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    OpenedDeal d("LOSSRUN");
    ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
    cmop deal = d.deal;
    deal->clock.has_cdu_files = c.update_applied;
    blkp b = deal->items.cmo_blkp_list;
    classp cl = deal->items.cmo_classp_list;
    ASSERT_NE(cl, nullptr);
    cmo_rule_run &run = deal->items.rules.run;
    symvar *ruled = cm_symvar_entry(deal, 1), *kept = cm_symvar_entry(deal, 2);
    ASSERT_NE(ruled, nullptr);
    ASSERT_NE(kept, nullptr);
    // The two start sets.
    b->blk_start_cpn = 6.0;
    b->blk_start_prev_cpn = 6.25;
    b->blk_latest_cpn = 5.5;
    b->blk_latest_prev_cpn = 5.75;
    cl->class_latest_shortfalls[0] = 100.0;
    cl->class_latest_shortfalls[1] = 200.0;
    run.latest_crossover_date = 20240425;
    run.pay.cmo_latest_bondval = 0.0;
    ruled->sv_payrule_mark = kept->sv_payrule_mark = 2;
    ruled->sv_init_value = 30.0;
    ruled->sv_update_value = 40.0;
    kept->sv_keep = 1;
    // What a run leaves behind.
    b->blk_curcpn = 9.0;
    b->blk_prev_cpn = 9.5;
    b->blk_paydown_state = CMO_PAYDOWN_SLOW;
    run.pay.n_blocks_paying = 1;
    b->blk_princ_start_date = 20300125;
    cl->class_carried_shortfalls[CMO_SHORTFALL_INTEREST] = 3.0;
    cl->class_carried_shortfalls[CMO_SHORTFALL_ALLOCATION] = 7.0;
    cl->class_carried_shortfalls[CMO_SHORTFALL_WDBALINT] = 8.0;
    run.crossover_date = 20300125;
    run.pay.cmo_bv_advance = 5.0;
    run.pay.cmo_prev_bondval = 6.0;
    run.pay.cmo_bv_adjust_total = 7.0;
    run.pay.cmo_cleanup_count = -3;
    run.pay.cmo_last_bondval = 1.0;
    ruled->sv_value = kept->sv_value = 99.0;
    group *g = deal->v_groups[0];
    g->gp_start_loss_accum = 1100.0;
    g->gp_start_loss_kind_accum[0] = 11.0;
    g->gp_start_liquidate_accum = 2200.0;
    g->gp_start_default_accum = 3300.0;
    g->gp_loss_accum = g->gp_hazard_loss_accum = g->gp_liquidate_accum = g->gp_default_accum =
        5e5; // what an earlier run accumulated
    cm_payinit(deal, 0);
    EXPECT_EQ(g->gp_loss_accum, c.loss_accum);
    EXPECT_EQ(g->gp_hazard_loss_accum, c.hazard_accum);
    EXPECT_EQ(g->gp_liquidate_accum, c.liquidated);
    EXPECT_EQ(g->gp_default_accum, c.defaulted);
    EXPECT_EQ(b->blk_curcpn, c.coupon);
    EXPECT_EQ(b->blk_prev_cpn, c.prev_coupon);
    EXPECT_EQ(b->blk_paydown_state, CMO_PAYDOWN_NOT);
    EXPECT_EQ(run.pay.n_blocks_paying, 0);
    EXPECT_EQ(b->blk_princ_start_date, 99999999) << "no principal paid yet";
    EXPECT_EQ(cl->class_carried_shortfalls[CMO_SHORTFALL_INTEREST], c.interest_short);
    EXPECT_EQ(cl->class_carried_shortfalls[CMO_SHORTFALL_ALLOCATION], c.allocation);
    EXPECT_EQ(cl->class_carried_shortfalls[CMO_SHORTFALL_WDBALINT], c.wdbalint);
    EXPECT_EQ(run.crossover_date, c.crossover);
    EXPECT_EQ(run.pay.cmo_bv_advance, 0.0);
    EXPECT_EQ(run.pay.cmo_prev_bondval, 0.0);
    EXPECT_EQ(run.pay.cmo_bv_adjust_total, 0.0);
    EXPECT_EQ(run.pay.cmo_cleanup_count, 0);
    // The start set's deal balance: the totals of the latest balances (the deal file's without
    // an update).
    const double start_bal = cmo_calc_bals(deal, 0, CMO_BALS_LATEST_CDU, nullptr, nullptr);
    EXPECT_EQ(run.pay.cmo_last_bondval, start_bal) << "no bond value kept: the restored deal balance";
    EXPECT_EQ(run.pay.cmo_deal_bal, start_bal);
    EXPECT_EQ(deal->items.rules.classes.run_start_deal_bal, start_bal);
    EXPECT_EQ(ruled->sv_value, c.symvar);
    EXPECT_EQ(kept->sv_value, 99.0) << "a variable that keeps its value";
  }
}

// A deal without update files keeps its deal file's balances as the latest ones, so that what
// reads the start balances finds them: the tranches' start balances and the run's deal balance
// are those of the deal file, not 0.
TEST(RunInit, ADealFileRunStartsFromTheDealFilesBalances) {
  OpenedDeal d;
  ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
  cmop deal = d.deal;
  ASSERT_EQ(deal->clock.has_cdu_files, 0) << "the fixture deal has no update file";
  const double deal_file_bal = cmo_calc_bals(deal, 0, CMO_BALS_CURRENT, nullptr, nullptr);
  ASSERT_GT(deal_file_bal, 0.0);
  double start_bals = 0.0;
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next) {
    double bal = 0.0;
    for (const trblk *l = t->t_blocks; l; l = l->next)
      if (const block *b = cm_link_block(deal, l)) bal += b->blk_curbal * l->prin_share;
    EXPECT_EQ(cm_tranche_start_bal(deal, t), bal) << "tranche " << t->t_trno;
    start_bals += bal;
  }
  EXPECT_GT(start_bals, 0.0);
  cm_payinit(deal, 0);
  EXPECT_EQ(deal->items.rules.run.pay.cmo_deal_bal, deal_file_bal);
  EXPECT_EQ(deal->items.rules.classes.run_start_deal_bal, deal_file_bal);
}

// The latest update's bond value, when one was kept, is the last bond value a run from that
// update starts with.
TEST(RunInit, LatestUpdatesBondValue) {
  OpenedDeal d;
  ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
  cmop deal = d.deal;
  deal->clock.has_cdu_files = 1;
  deal->items.rules.run.pay.cmo_latest_bondval = 4321.0;
  cm_payinit(deal, 0);
  EXPECT_EQ(deal->items.rules.run.pay.cmo_last_bondval, 4321.0);
}

TEST(RunInit, EveryRunStartsFromTheSameState) {
  OpenedDeal d;
  ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
  cmop deal = d.deal;
  deal->clock.endper = deal->clock.startper + 2;
  d.use_stand_ins();
  std::vector<double> first;
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next) first.push_back(b->blk_curbal);
  for (int run = 0; run < 2; ++run) {
    cm_payloop(deal, 0);
    // The run's payments would change the balances; the next initialisation puts them back.
    for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next) b->blk_curbal *= 0.5;
    cm_payinit(deal, 0);
    std::vector<double> now;
    for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next) now.push_back(b->blk_curbal);
    EXPECT_EQ(now, first) << "run " << run;
  }
}

TEST(RunInit, ScheduleWithoutDatesFails) {
  OpenedDeal d;
  ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
  cmop deal = d.deal;
  cmo_sched dated, empty;
  dated.s_dates = {20240101};
  dated.s_values = {1.0};
  dated.s_lookup = 1;
  dated.sch_triggered = 1;
  dated.s_next = &empty;
  empty.s_lookup = 3;
  deal->items.schedules = &dated;
  TakingTrap trap(deal);
  cm_init_status(deal, 0);
  EXPECT_TRUE(trap.took("VALINSCHED: No date entries in a schedule"));
  EXPECT_EQ(dated.s_lookup, 0) << "a dated schedule's cursor goes back to its start";
  EXPECT_EQ(dated.sch_triggered, 0);
  EXPECT_EQ(empty.s_lookup, 3) << "the failing schedule is left as it is";
  deal->items.schedules = nullptr;
}

// The clock of a run over periods 4 to 10 whose collateral starts with the run.
static void known_run_clock(cmo_clock &c, int32_t settle_per) {
  c.startper = 4;
  c.endper = 10;
  c.settle_per = settle_per;
  c.allowed_extension = -1;
}

TEST(RunInit, KnownPeriodsArePostedFromTheTranchesHistory) {
  OpenedDeal d;
  ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
  cmop deal = d.deal;
  cmo_clock &c = deal->clock;
  // Two history months before the latest update, and the run starting after the latest update:
  // the history's entries stand for periods 1 and 2, the latest update's for period 3.
  known_run_clock(c, 0);
  c.hist_cdu_dates = {20240101, 20240201};
  trp a = d.tranche_no(1);
  ASSERT_NE(a, nullptr);
  cm_alloc_hist_pmts(deal, a);
  ASSERT_EQ(a->t_nhist_entries, 3);
  struct Known {
    int32_t period;
    double interest, principal, balance;
  };
  const Known known[] = {
      {1, 25000.0, 100000.0, 5900000.0},
      {2, 24583.33, 200000.0, 5700000.0},
      {3, 23750.0, 300000.0, 5400000.0},
  };
  for (int e = 0; e < 3; ++e) {
    a->t_hist_bals[3 * e] = known[e].balance;
    a->t_hist_bals[3 * e + 1] = 0.0;
    const double values[6] = {known[e].interest, known[e].principal, 0.0, 0.0, 0.0, 0.0};
    cm_fill_t_hist_vreported(deal, a, known[e].period, values, 0);
  }
  cm_date0(deal);
  cm_init_known_cfs(deal);
  EXPECT_EQ(deal->curper, c.startper) << "the clock is one period past the last known one";
  for (const Known &k : known) {
    cm_read_tranche_extended(deal, a->t_trno, k.period, 1.0, 0);
    const double *rec = deal->store.dskio_rec;
    EXPECT_DOUBLE_EQ(rec[0], k.principal) << "period " << k.period;
    EXPECT_DOUBLE_EQ(rec[1], k.interest) << "period " << k.period;
    EXPECT_DOUBLE_EQ(rec[2], k.principal + k.interest) << "period " << k.period;
    EXPECT_DOUBLE_EQ(rec[3], k.balance) << "period " << k.period;
  }
  // The markers: principal in every known period, and a balance left after the last.
  const cm_tranche_period_marks &m = cm_tranche_marks(deal, a);
  EXPECT_EQ(m.first_prin_per, 1);
  EXPECT_EQ(m.last_prin_per, 4);
}

// A deal without update files has one known period, the one before the run, even when its
// settle period is the run's first: its record holds every tranche's balance at settlement
// (A's 6,000,000 and B's 4,000,000 of the deal file, the residual's 0), and the run's first
// period is left to the run.
TEST(RunInit, WithoutHistoryTheSettlementBalancesAreThePeriodBeforeTheRun) {
  OpenedDeal d;
  ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
  cmop deal = d.deal;
  cmo_clock &c = deal->clock;
  known_run_clock(c, 4);
  ASSERT_TRUE(c.hist_cdu_dates.empty());
  cm_init_status(deal, 1);
  cm_date0(deal);
  cm_init_known_cfs(deal);
  EXPECT_EQ(deal->curper, c.startper);
  const double balances[] = {0.0, 6'000'000, 4'000'000};
  for (int32_t t = 0; t <= 2; ++t) {
    SCOPED_TRACE(t);
    cm_read_tranche_extended(deal, t, 3, 1.0, 0);
    EXPECT_EQ(deal->store.dskio_rec[DSKIOFLD_BALANCE], balances[t]);
    EXPECT_EQ(deal->store.dskio_rec[DSKIOFLD_PRINCIPAL], 0.0);
    cm_read_tranche_extended(deal, t, 4, 1.0, 0);
    EXPECT_EQ(deal->store.dskio_rec[DSKIOFLD_BALANCE], 0.0) << "nothing posted in the run's period";
  }
  EXPECT_EQ(cm_tranche_marks(deal, d.tranche_no(1)).last_prin_per, 4) << "A stays open";
}

TEST(RunInit, ParseStageRunsTheStatusReset) {
  OpenedDeal d;
  ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
  cmop deal = d.deal;
  blkp b = deal->items.cmo_blkp_list;
  b->blk_curbal = 1.0;
  cm_drive_payment_init(deal);
  EXPECT_DOUBLE_EQ(b->blk_curbal, b->blk_factor * b->blk_origbal);
  auto &slot = cm_engine_services_table().payinit;
  const auto saved = slot;
  slot = nullptr;
  TakingTrap trap(deal);
  cm_drive_payment_init(deal);
  slot = saved;
  EXPECT_TRUE(trap.took("Run initialisation cm_payinit is not supported yet"));
}

TEST(RunInit, MissingGroundGroupIsReportedAndNothingBreaks) {
  OpenedDeal d;
  ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
  cmop deal = d.deal;
  group *g0 = deal->v_groups[0];
  deal->v_groups[0] = nullptr;
  {
    TakingTrap trap(deal);
    cm_payinit(deal, 0);
    EXPECT_TRUE(trap.took("can't find GROUP# 0"));
  }
  {
    // The period's collection needs the ground group too; the step goes on without its cash.
    d.use_stand_ins();
    deal->clock.endper = deal->clock.startper;
    TakingTrap trap(deal);
    cm_pay_1_period(deal);
    EXPECT_TRUE(trap.took("can't find GROUP# 0"));
    EXPECT_EQ(stand_in_log().cash_seen, std::vector<double>{0.0});
  }
  deal->v_groups[0] = g0;
}

TEST(RunInit, RunWithKnownPeriodsClearsTheTrancheMarkers) {
  OpenedDeal d;
  ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
  cmop deal = d.deal;
  trp a = d.tranche_no(1);
  cm_tranche_period_marks &m = cm_tranche_marks(deal, a);
  m.first_prin_per = 5;
  m.last_int_per = 9;
  m.paiddown_per = 9;
  cm_init_status(deal, 0);
  EXPECT_EQ(m.first_prin_per, 5) << "a status reset keeps the run's markers";
  cm_init_status(deal, 1);
  EXPECT_EQ(m.first_prin_per, 0);
  EXPECT_EQ(m.last_int_per, 0);
  EXPECT_EQ(m.paiddown_per, CMO_NOT_PAID_DOWN_PER);
  // The results run from the tranche's settle period, never before the run's first period.
  const int32_t first = std::max<int32_t>(a->t_settle_per, deal->clock.startper);
  EXPECT_EQ(m.first_payper, first);
  EXPECT_EQ(a->t_entitled_per, first);
}

namespace {

// Registers a TR_SCALE_PCT standardized variable of the tranche with the value; with `hard_max`
// above 0 its range list holds that HARD MAX.
void add_scale_pct(cmop deal, int32_t trno, const char *name, double value, double hard_max) {
  definevar *r = cm_addnew_definevar(deal, nullptr);
  ASSERT_NE(r, nullptr);
  r->symvar_slot = cm_addnew_symvar(deal, name, value);
  r->tranche = trno;
  r->std_type_name = "TR_SCALE_PCT";
  if (hard_max > 0.0) {
    r->dv_ranges = cmo_alloc_record<cmo_stdvar_range>(deal);
    r->dv_ranges->kind = CMO_RANGE_HARD_MAX;
    r->dv_ranges->value = hard_max;
  }
  cm_add_definevar_as_standardvar(deal, r, -1);
}

} // namespace

// A run start gives every tranche its scale fraction: 1.0 without a TR_SCALE_PCT variable, else
// the variable's value as a fraction, held within its hard range; a status reset after parsing
// leaves the fractions alone.
TEST(RunInit, TrancheScaleFractionsComeFromTheirTrScalePctVariables) {
  OpenedDeal d;
  ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
  cmop deal = d.deal;
  ASSERT_GE(deal->items.cmo_ntranches, 2);
  add_scale_pct(deal, 1, "#SCALE_A", 95.0, 0.0);
  add_scale_pct(deal, 2, "#SCALE_B", 120.0, 100.0);
  ASSERT_EQ(deal->cmo_has_tr_scale_pct, 1);
  cm_init_status(deal, 0);
  EXPECT_EQ(cm_tranche_marks(deal, d.tranche_no(1)).scale_fraction, 1.0) << "status reset";
  cm_init_status(deal, 1);
  struct Case {
    int32_t trno;
    double expect;
    const char *why;
  } cases[] = {
      {1, 0.95, "a value of 95 gives 0.95"},
      {2, 1.0, "120 held to its HARD MAX of 100"},
  };
  for (const Case &c : cases)
    EXPECT_DOUBLE_EQ(cm_tranche_marks(deal, d.tranche_no(c.trno)).scale_fraction, c.expect)
        << c.why;
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next) {
    if (t->t_trno <= 2) continue;
    EXPECT_EQ(cm_tranche_marks(deal, t).scale_fraction, 1.0) << "tranche " << t->t_trno;
  }
}

// The status reset after parsing leaves a block's stage lists as the parse made them; a run
// start builds the scenario's list of a staged block from its history (the base copy) and makes
// the history's stage current.
TEST(RunInit, ARunStartBuildsTheScenarioStagesOfAStagedBlock) {
  OpenedDeal d;
  ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
  cmop deal = d.deal;
  blkp b = deal->items.cmo_blkp_list;
  stage *dated = cmo_alloc_record<stage>(deal);
  dated->stage_start_date = 99990101; // after any run date: never in force here
  b->blk_base_stage.stage_next = dated;
  cm_init_status(deal, 0);
  EXPECT_EQ(b->blk_hist_stages, nullptr) << "nothing built by the status reset after parsing";
  EXPECT_TRUE(b->b_scen_stages.empty());
  cm_init_status(deal, 1);
  ASSERT_NE(b->blk_hist_stages, nullptr);
  EXPECT_EQ(b->blk_hist_stages->stage_next, nullptr) << "the later stage is not history";
  ASSERT_GT(b->b_scen_stages.size(), static_cast<size_t>(deal->store.ith_scen));
  const stage *head = b->b_scen_stages[static_cast<size_t>(deal->store.ith_scen)];
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->stage_next, nullptr);
  EXPECT_EQ(b->blk_cur_stage, head);
}

// Every hedge leg starts the run from its parsed SHORTFALL with a fresh state; a termination
// leg carries no shortfall without a termination date, and is settled in a hedge with one.
TEST(RunInit, HedgeLegsStartFromTheirParsedShortfall) {
  for (const int32_t termdate : {0, 20300101}) {
    OpenedDeal d;
    ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
    cmop deal = d.deal;
    TakingTrap trap(deal);
    hedgep h = cm_add_new_hedge(deal, "SW");
    ASSERT_NE(h, nullptr);
    h->hg_termination_date = termdate;
    hleg *ordinary = cm_add_hedge_leg(deal, h, "P");
    hleg *term = cm_add_hedge_leg(deal, h, "T");
    term->hl_role = CMO_HLEG_TERMINATION;
    for (hleg *l : {ordinary, term}) {
      l->hl_shortfall = 25;
      l->hleg_shortfall = 99;
      l->hleg_state = 3;
    }
    cm_init_status(deal, 0);
    EXPECT_TRUE(trap.messages.empty()) << trap.messages.front();
    EXPECT_EQ(ordinary->hleg_shortfall, 25);
    EXPECT_EQ(ordinary->hleg_state, 0);
    EXPECT_EQ(term->hleg_shortfall, termdate ? 25 : 0) << termdate;
    EXPECT_EQ(term->hleg_state, termdate ? CMO_HLEG_TERM_SETTLED : 0) << termdate;
  }
}

// Every symbol variable that does not keep its value starts a run from the start set, whatever
// changed it in the run before: a variable the rules never assign (a sub-account a FROM draws
// down, a ledger a transfer moves) as much as one they do.
TEST(RunInit, EverySymbolVariableNotKeptComesBack) {
  struct Case {
    uint8_t update_applied;
    double value;
    const char *why;
  };
  const Case cases[] = {{0, 30.0, "deal file"}, {1, 40.0, "latest update"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    OpenedDeal d;
    ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
    cmop deal = d.deal;
    symvar *v = cm_symvar_entry(deal, cm_addnew_symvar(deal, "#RESERVE", 30.0));
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->sv_payrule_mark, 0) << "no rule assigns it";
    v->sv_update_value = 40.0;
    deal->clock.has_cdu_files = c.update_applied;
    for (int run = 0; run < 2; ++run) {
      v->sv_value -= 25.0; // what the run drew from it
      cm_payinit(deal, 0);
      EXPECT_EQ(v->sv_value, c.value) << "run " << run;
    }
  }
}

namespace {

// Adds the rolling array "#R" of `len` cells after its name's slot; returns the name's slot.
int32_t add_rolling_array(cmop deal, int32_t len) {
  const int32_t first = cm_addnew_symvar(deal, "#R", 0.0);
  for (int32_t i = 1; i <= len; ++i)
    cm_addnew_symvar(deal, ("#R[" + std::to_string(i) + "]").c_str(), 0.0);
  cm_symvar_entry(deal, first)->sv_array_len = len;
  for (int32_t k = 0; k <= len; ++k) cm_symvar_entry(deal, first + k)->sv_rolling_base = first;
  return first;
}

} // namespace

// A rolling array #R of three slots (R, R[1], R[2]: the values of 0, 1 and 2 periods before
// the period ahead of the run's first) is filled from the start values of its slots. A slot
// whose start value is unset (-1e20) takes the value given to the next older slot, 0 when there
// is none; a slot that stands for a period before the issue update's takes the start value of
// the slot that stands for the issue period (0 when that one lies outside the array or is unset).
TEST(RunInit, RollingArrayIsFilledFromTheStartSet) {
  constexpr double U = CMO_UNSET_VALUE;
  struct Case {
    int32_t after_issue; // periods from the issue update's to the one ahead of the run's first
    uint8_t update_applied;
    double init[3], update[3], expected[3];
    const char *why;
  };
  const Case cases[] = {
      {5, 0, {10, 20, 30}, {1, 2, 3}, {10, 20, 30}, "deal-file values"},
      {5, 1, {10, 20, 30}, {1, 2, 3}, {1, 2, 3}, "latest-update values"},
      {5, 0, {10, U, 30}, {}, {10, 30, 30}, "an unset slot takes the older one's value"},
      {5, 0, {U, 20, 30}, {}, {20, 20, 30}, "the newest unset"},
      {5, 0, {10, 20, U}, {}, {10, 20, 0}, "the oldest unset: nothing older, 0"},
      {1, 0, {10, 20, 30}, {}, {10, 20, 20}, "the oldest slot is before issue: issue's value"},
      {1, 0, {10, U, 30}, {}, {10, 0, 0}, "the issue slot unset: 0 before issue"},
      {-1, 0, {10, 20, 30}, {}, {0, 0, 0}, "the whole array before issue"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    OpenedDeal d;
    ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
    cmop deal = d.deal;
    deal->clock.has_cdu_files = c.update_applied;
    const int32_t first = add_rolling_array(deal, 2);
    for (int32_t k = 0; k < 3; ++k) {
      symvar *e = cm_symvar_entry(deal, first + k);
      e->sv_init_value = c.init[k];
      e->sv_update_value = c.update[k];
      e->sv_value = 99.0; // what the run before left
    }
    const int32_t issue_per = cm_deal_paydate_to_curper(
        deal, cm_cdu_date_to_deal_paydate(deal, deal->clock.issue_cdu_date));
    deal->clock.startper = issue_per + c.after_issue + 1;
    cm_init_rolling_symvar_array(deal, first, c.update_applied);
    for (int32_t k = 0; k < 3; ++k) {
      const int32_t slot = cm_translate_rolling_array(deal, first + k, deal->clock.startper - 1);
      EXPECT_EQ(cm_symvar_entry(deal, slot)->sv_value, c.expected[k]) << "slot " << k;
    }
  }
}

// The run start fills a rolling array through its name's slot, so that a second run does not
// start from the values the first one rolled in; a rolling array that keeps its value is left.
TEST(RunInit, RunStartRefillsARollingArray) {
  for (const uint8_t keep : {0, 1}) {
    OpenedDeal d;
    ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
    cmop deal = d.deal;
    const int32_t first = add_rolling_array(deal, 1);
    symvar *head = cm_symvar_entry(deal, first), *cell = cm_symvar_entry(deal, first + 1);
    head->sv_keep = keep;
    head->sv_init_value = cell->sv_init_value = 7.0;
    for (int run = 0; run < 2; ++run) {
      head->sv_value = cell->sv_value = 99.0;
      cm_payinit(deal, 0);
      EXPECT_EQ(head->sv_value, keep ? 99.0 : 7.0) << "run " << run << " keep " << int(keep);
      EXPECT_EQ(cell->sv_value, keep ? 99.0 : 7.0) << "run " << run << " keep " << int(keep);
    }
  }
}

// The waterfall report's period vectors: a run with the report switched on gives every action a
// zeroed amount per period and, to an action with a from list, a from-balance per period at the
// unset marker; the collections action of a three-period run then holds each period's collected
// cash at the period's entry. A run with the report off releases them again.
TEST(RunInit, TheWaterfallReportVectorsServeTheRun) {
  OpenedDeal d;
  ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
  cmop deal = d.deal;
  deal->clock.endper = deal->clock.startper + 2;
  mb &m = deal->v_groups[0]->run.gp_mb;
  for (int32_t p = 0; p <= 3; ++p) m.mb_vcashflow[p] = 1000.0 * p;
  d.use_stand_ins();
  wtrap *collat = cm_create_new_wtrap(deal, nullptr, "Collat", "CASH", "", nullptr);
  wtrap *paid = cm_create_new_wtrap(deal, nullptr, "CASH", "A", "Principal", nullptr);
  ASSERT_NE(collat, nullptr);
  ASSERT_NE(paid, nullptr);
  cm_append_wtrf(deal, &paid->from_list, CMO_WTRF_GROUP, 0, nullptr);
  cm_access_impwtr_action(deal, CMO_IMPWTR_COLLAT, 0, &collat);
  OCMO_WATERFALL_REPORT report{};
  report.ocmowtrc_report_on = 1;
  d.h->ocmo_waterfall_report = &report;
  const int32_t room = deal->vect_len + 21;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    TakingTrap trap(deal);
    cm_payloop(deal, 1);
    for (const std::string &msg : trap.messages) ADD_FAILURE() << msg;
    ASSERT_NE(collat->amounts, nullptr);
    ASSERT_NE(paid->amounts, nullptr);
    EXPECT_EQ(collat->from_bals, nullptr) << "no from list: no from-balances";
    ASSERT_NE(paid->from_bals, nullptr);
    for (int32_t i = 0; i < room; ++i) {
      // A second run starts from zero again, not from what the first one collected.
      EXPECT_EQ(collat->amounts[i], i >= 1 && i <= 3 ? 1000.0 * i : 0.0) << i;
      EXPECT_EQ(paid->amounts[i], 0.0) << i;
      EXPECT_EQ(paid->from_bals[i], -1e20) << i;
    }
  }
  report.ocmowtrc_report_on = 0;
  cm_payloop(deal, 1);
  EXPECT_EQ(collat->amounts, nullptr);
  EXPECT_EQ(paid->from_bals, nullptr);
  d.h->ocmo_waterfall_report = nullptr;
}
