// The block stages of a run, on a deal whose tranche A pays 5, then 7 from June 2024 (a dated
// stage), then 9 from deal period 9 on (a WHEN stage, whose condition STAGERUN writes out and
// STAGETRIG reads from a trigger). The run through the public interface must pay each period's interest at the coupon of
// the stage in force, worked out here from the stored records; the scenario's stage list must
// hold each stage once, starting on the first of the month it started in. A trial pass followed
// by the real pass of the same period leaves only the real pass's stages. On STAGEGRID a WHEN
// stage with a pay frequency (and an ANCHOR) of its own moves the block's pay grid.
#include <gtest/gtest.h>

#include "api/handle/opened_deal.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "clock/block_dates.h"
#include "clock/block_stages.h"
#include "clock/deal_clock.h"
#include "deal/items/triggers.h"
#include "deal/record/deal.h"
#include "deal/runstate/period_run_fields.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"
#include "parser/tranches/block_hist_stages.h"
#include "payment/stages/block_stage_passes.h"

namespace {

const std::string kStageDirs =
    std::string(OCMO_TEST_DATA) + "/payment/stages " + std::string(OCMO_TEST_DATA) + "/payment/stages";

constexpr int32_t kDownFrom = 9; // the first deal period of the WHEN stage

void run_at_cpr(OpenedDeal &d, double cpr) {
  ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  double speeds[2] = {0.0, cpr};
  ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
}

int32_t stages_in(const stage *s) {
  int32_t n = 0;
  for (; s; s = s->stage_next) ++n;
  return n;
}

// `passes`: the period step also makes the trial stage pass at each period's start and the
// second pass after the redemptions before the rules.
void check_stage_coupons(const char *name, uint8_t passes = 0) {
  SCOPED_TRACE(name);
  SCOPED_TRACE(passes ? "with the trial and second stage passes" : "one stage pass");
  OpenedDeal d(name, kStageDirs);
  ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  cmo_period_run &pr = cm_period_run(d.deal());
  pr.stage_prepass = pr.stage_repass = passes;
  ASSERT_NO_FATAL_FAILURE(run_at_cpr(d, 6.0));
  cmop deal = d.deal();
  EXPECT_EQ(pr.trig_save_made.empty(), passes == 0)
      << "a trial pass brackets itself with a saved-value record of the triggers";
  double balance = 5'000'000.0;
  int32_t down_month = 0; // yyyymm of the period the WHEN stage started in
  for (int32_t per = deal->clock.startper; per <= deal->clock.endper && balance >= 0.005; ++per) {
    SCOPED_TRACE(per);
    const int32_t month = cm_curper_to_deal_paydate(deal, per) / 100;
    if (!down_month && per >= kDownFrom) down_month = month;
    const double coupon = down_month ? 9.0 : month >= 202406 ? 7.0 : 5.0;
    cm_read_tranche_extended(deal, 1, per, 1.0, 0);
    const double *rec = deal->store.dskio_rec;
    EXPECT_NEAR(rec[DSKIOFLD_INTEREST], balance * coupon / 1200.0, 1e-6);
    balance = rec[DSKIOFLD_BALANCE];
  }
  ASSERT_GT(down_month, 202406) << "the WHEN stage must start after the dated one";

  // The scenario's list: the base copy, the June stage and the WHEN stage, each once.
  blkp a = deal->items.cmo_blkp_list;
  ASSERT_FALSE(a->b_scen_stages.empty());
  const stage *head = a->b_scen_stages[0];
  ASSERT_EQ(stages_in(head), 3);
  const stage *june = head->stage_next, *down = june->stage_next;
  EXPECT_EQ(june->stage_start_date, 20240601);
  EXPECT_EQ(down->stage_start_date, down_month * 100 + 1);
  EXPECT_EQ(down->stage_template, a->blk_base_stage.stage_next->stage_next);
  EXPECT_EQ(down->stage_fix_rate, 9.0);
  if (!passes) return;
  // The trigger stands as the last period computed it, not as a trial left it.
  const cmo_trigger *t = cm_trigno_p(deal, 1);
  ASSERT_NE(t, nullptr);
  EXPECT_GT(t->trig_last_per, kDownFrom + 12);
  EXPECT_EQ(t->trig_testval, t->trig_last_per);
}

TEST(BlockStageRun, EachPeriodPaysTheCouponOfTheStageInForce) {
  for (const char *name : {"STAGERUN", "STAGETRIG"}) check_stage_coupons(name);
}

// A trial pass at every period's start, whose WHEN reads the trigger "OC" before the period has
// computed it, and a second pass after the redemptions change nothing: the trial's trigger
// values are put back, so the WHEN stage still starts in period 9 and not a period early or
// late, and the real pass cuts the stages the trial added, so each stage is in the list once.
TEST(BlockStageRun, TrialAndSecondPassesKeepTheStagesOfTheTrigger) {
  check_stage_coupons("STAGETRIG", 1);
}

// Once the WHEN stage has started nothing asks for the trigger any more; the period's end still
// computes it in every period, so that it stands at the run's last period.
TEST(BlockStageRun, TheTriggerIsComputedInEveryPeriod) {
  OpenedDeal d("STAGETRIG", kStageDirs);
  ASSERT_NO_FATAL_FAILURE(run_at_cpr(d, 6.0));
  const cmo_trigger *t = cm_trigno_p(d.deal(), 1);
  ASSERT_NE(t, nullptr);
  EXPECT_GT(t->trig_last_per, kDownFrom + 12);
  EXPECT_EQ(t->trig_testval, t->trig_last_per) << "CURMONTH of the last period computed";
  EXPECT_EQ(t->trig_trigval, -1.0);
}

// In deal period 9 of July 2024 both stages are due: the trial pass adds them,
// the real pass cuts them off, takes the stages' states back and adds them again, once each,
// the later one in force.
TEST(BlockStageRun, ARealPassAfterATrialKeepsOnlyItsOwnStages) {
  OpenedDeal d("STAGERUN", kStageDirs);
  ASSERT_NO_FATAL_FAILURE(run_at_cpr(d, 6.0));
  cmop deal = d.deal();
  blkp a = deal->items.cmo_blkp_list;
  deal->curdate = 20240725;
  deal->curper = kDownFrom;
  cm_init_block_scen_stages(deal, a);
  cmo_set_current_stagep(deal, a, deal->curdate, 1);
  ASSERT_EQ(stages_in(a->b_scen_stages[0]), 1);
  const stagep june_template = a->blk_base_stage.stage_next;
  EXPECT_EQ(june_template->stage_fired, 0);
  cm_stage_marks marks;
  cm_set_block_stages(deal, a, 1, &marks);
  EXPECT_EQ(stages_in(a->b_scen_stages[0]), 3);
  EXPECT_EQ(june_template->stage_fired_saved, 0);
  cm_set_block_stages(deal, a, 0, &marks);
  const stage *head = a->b_scen_stages[0];
  ASSERT_EQ(stages_in(head), 3);
  EXPECT_EQ(head->stage_next->stage_template, june_template);
  EXPECT_EQ(head->stage_next->stage_next->stage_template, june_template->stage_next);
  EXPECT_EQ(a->blk_cur_stage, head->stage_next->stage_next);
  EXPECT_EQ(june_template->stage_fired, 2);
}

// Once a forecast stage is in force (started before or in this very walk), only forecast stages
// start after it. In deal period 9 both of A's stages are due (June, and DOWN whose condition
// holds from period 9 on); the cases mark June as a forecast stage, June as started already, and
// DOWN as a forecast stage. A stage started before adds nothing to the list now.
TEST(BlockStageRun, AfterAForecastStageOnlyForecastStagesStart) {
  const struct {
    bool june_forecast, june_started, down_forecast;
    bool june_starts, down_starts;
    const char *what;
  } cases[] = {
      {true, true, false, false, false, "a forecast stage in force keeps DOWN out"},
      {true, true, true, false, true, "a forecast DOWN still starts"},
      {false, true, false, false, true, "after an ordinary stage DOWN starts"},
      {true, false, false, true, false, "June starting now as a forecast stage keeps DOWN out"},
      {false, false, false, true, true, "both ordinary: both start"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    OpenedDeal d("STAGERUN", kStageDirs);
    ASSERT_NO_FATAL_FAILURE(run_at_cpr(d, 6.0));
    cmop deal = d.deal();
    blkp a = deal->items.cmo_blkp_list;
    deal->curper = kDownFrom;
    deal->curdate = cm_curper_to_deal_paydate(deal, kDownFrom);
    cm_init_block_scen_stages(deal, a);
    ASSERT_EQ(stages_in(a->b_scen_stages[0]), 1) << "the base copy";
    stagep june = a->blk_base_stage.stage_next, down = june->stage_next;
    june->stage_inserted = c.june_forecast ? 1 : 0;
    june->stage_fired = c.june_started ? 2 : 0;
    down->stage_inserted = c.down_forecast ? 1 : 0;
    cm_add_block_scen_stage(deal, a);
    EXPECT_EQ(stages_in(a->b_scen_stages[0]), 1 + int32_t{c.june_starts} + int32_t{c.down_starts});
    EXPECT_EQ(june->stage_fired, c.june_started || c.june_starts ? 2 : 0);
    EXPECT_EQ(down->stage_fired, c.down_starts ? 2 : 0);
    const stage *last = a->b_scen_stages[0];
    while (last->stage_next) last = last->stage_next;
    const stage *latest = c.down_starts ? down : c.june_starts ? june : nullptr;
    EXPECT_EQ(last->stage_template, latest) << "the stage started last is the last of the list";
  }
}

// The look-up of the stage in force reads the scenario's list by month: any day of the start
// month yields the stage, the last day of the month before the one before it.
TEST(BlockStageRun, TheStageInForceChangesOnTheFirstOfItsMonth) {
  OpenedDeal d("STAGERUN", kStageDirs);
  ASSERT_NO_FATAL_FAILURE(run_at_cpr(d, 6.0));
  cmop deal = d.deal();
  blkp a = deal->items.cmo_blkp_list;
  const stage *head = a->b_scen_stages[0];
  const struct {
    int32_t date;
    const stage *expected;
  } cases[] = {{20240531, head}, {20240601, head->stage_next}, {20240630, head->stage_next}};
  for (const auto &c : cases) EXPECT_EQ(cm_block_stage_in_force(deal, a, c.date), c.expected) << c.date;
}

// A dated stage that starts after the latest update and by the block's settlement joins the
// history (on the grid after the last history stage), unless a WHEN stage is not in force yet:
// then a floating block (A floats) marks its coupon and the deal as resting on dynamic values
// (2); a fixed one marks nothing.
TEST(BlockStageRun, StagesBeforeSettlementJoinTheHistory) {
  const struct {
    int32_t settle_paydate;
    bool when_in_force, floating, added;
    uint8_t dynamic_mark;
    const char *what;
  } cases[] = {
      {20240725, true, true, true, 0, "June starts before the July settlement"},
      {20240625, true, true, true, 0, "June starts in the settlement month"},
      {20240525, true, true, false, 0, "June starts after settlement"},
      {20240725, false, true, false, 2, "the WHEN stage is not in force yet"},
      {20240725, false, false, false, 0, "nor for a fixed block"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    OpenedDeal d("STAGERUN", kStageDirs);
    ASSERT_NE(d.h, nullptr);
    cmop deal = d.deal();
    blkp a = deal->items.cmo_blkp_list;
    stagep june = a->blk_base_stage.stage_next;
    deal->clock.latest_cdu_date = 20240301;
    a->b_settle_paydate = c.settle_paydate;
    june->stage_next->stage_triggered = c.when_in_force ? 1 : 0;
    if (!c.floating) a->blk_float = 0;
    deal->items.dyn_value_flag = a->b_coupon_dep = 0;
    cm_init_block_hist_stages(deal, a);
    ASSERT_EQ(stages_in(a->blk_hist_stages), 1) << "the base copy only";
    for (int k = 0; k < 2; ++k) cm_maybe_add_block_addl_hist_stages(deal, a); // added once
    ASSERT_EQ(stages_in(a->blk_hist_stages), c.added ? 2 : 1);
    EXPECT_EQ(june->stage_triggered, c.added ? 2 : 0);
    EXPECT_EQ(deal->items.dyn_value_flag, c.dynamic_mark);
    EXPECT_EQ(a->b_coupon_dep, c.dynamic_mark);
    if (c.added) {
      const stage *h = a->blk_hist_stages->stage_next;
      EXPECT_EQ(h->stage_start_date, 20240601);
      EXPECT_EQ(h->stage_fix_rate, 7.0);
    }
  }
}

// Tranches B (3,000,000) and C (2,000,000) pay 6 monthly until their first WHEN stages start in
// deal period 5 (June 2024), and quarterly (FREQ Q) from then on, B at 8 and C at 9. C's
// quarterly grid goes on from its last monthly payment, period 5 itself (the hand-over): it pays
// in periods 5, 8, 11, ..., 59, on the 10th of the month (its NEXT) instead of the 25th. B's
// ANCHOR of August 2024 (period 7) sets its grid: nothing in periods 5 and 6, then payments in
// 7, 10, ..., 58. Their second WHEN stages make them monthly again, handing over at the last
// quarterly payment: B from period 59 on (hand-over 58), C from 60 on (hand-over 59). A payment
// accrues the months of the stage in force back from its pay date (three on the quarterly grid,
// so C's hand-over payment in period 5 covers periods 3 to 5 although 3 and 4 paid monthly).
// The balances stay untouched (A takes all principal until period 100 or so), so each payment
// is the balance times the coupon times the months, over 12 (30/360): B 15,000 a month at 6,
// 20,000 a month at 8; C 10,000 a month at 6, 15,000 at 9.
TEST(BlockStageRun, AWhenStageMovesThePayGridFromItsMonthOn) {
  OpenedDeal d("STAGEGRID", kStageDirs);
  ASSERT_NO_FATAL_FAILURE(run_at_cpr(d, 6.0));
  cmop deal = d.deal();
  ASSERT_EQ(cm_curper_to_deal_paydate(deal, 5), 20240625) << "period 5 pays in June 2024";
  const struct {
    int32_t per;
    double b_interest, c_interest;
  } cases[] = {
      {1, 15'000.0, 10'000.0}, {4, 15'000.0, 10'000.0}, {5, 0.0, 45'000.0},
      {6, 0.0, 0.0},           {7, 60'000.0, 0.0},      {8, 0.0, 45'000.0},
      {9, 0.0, 0.0},           {10, 60'000.0, 0.0},     {11, 0.0, 45'000.0},
      {58, 60'000.0, 0.0},     {59, 20'000.0, 45'000.0}, {60, 20'000.0, 15'000.0},
      {61, 20'000.0, 15'000.0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.per);
    cm_read_tranche_extended(deal, 2, c.per, 1.0, 0);
    EXPECT_NEAR(deal->store.dskio_rec[DSKIOFLD_INTEREST], c.b_interest, 1e-6) << "B";
    EXPECT_NEAR(deal->store.dskio_rec[DSKIOFLD_BALANCE], 3'000'000.0, 1e-6) << "B";
    cm_read_tranche_extended(deal, 3, c.per, 1.0, 0);
    EXPECT_NEAR(deal->store.dskio_rec[DSKIOFLD_INTEREST], c.c_interest, 1e-6) << "C";
  }

  // The stages the run appended, each on the first of the month it started in: the quarterly
  // one hands over in period 5 and pays on from the base stage's first pay period (B counts
  // from its ANCHOR period); the monthly one hands over at the last quarterly payment.
  const blkp b = deal->items.cmo_blkp_list->blk_next;
  const struct {
    const block *b;
    int32_t quarterly_anchor, monthly_from, monthly_handover;
  } stages[] = {{b, 7, 59, 58}, {b->blk_next, 5, 60, 59}};
  for (const auto &c : stages) {
    SCOPED_TRACE(c.b->blk_no);
    ASSERT_FALSE(c.b->b_scen_stages.empty());
    const stage *head = c.b->b_scen_stages[0];
    ASSERT_EQ(stages_in(head), 3);
    const stage *quarterly = head->stage_next, *monthly = quarterly->stage_next;
    EXPECT_EQ(quarterly->stage_start_date, 20240601);
    EXPECT_EQ(quarterly->stage_freq, 3);
    EXPECT_EQ(quarterly->stage_prev_pay_per, 5);
    EXPECT_EQ(quarterly->stage_anchor_per, c.quarterly_anchor);
    EXPECT_EQ(quarterly->stage_first_pay_per, head->stage_first_pay_per);
    EXPECT_EQ(monthly->stage_start_date,
              cm_curper_to_deal_paydate(deal, c.monthly_from) / 100 * 100 + 1);
    EXPECT_EQ(monthly->stage_freq, 1);
    EXPECT_EQ(monthly->stage_prev_pay_per, c.monthly_handover);
    EXPECT_EQ(monthly->stage_anchor_per, c.monthly_handover);
    EXPECT_EQ(monthly->stage_fix_rate, quarterly->stage_fix_rate) << "the coupon goes on";
  }

  // C's pay day follows its NEXT from the month its quarterly stage starts in, the monthly stage
  // after it keeps it; B keeps the 25th.
  const struct {
    int32_t per, b_day, c_day;
  } days[] = {{4, 25, 25}, {5, 25, 10}, {8, 25, 10}, {61, 25, 10}};
  for (const auto &c : days) {
    EXPECT_EQ(cm_get_block_paydd(deal, b, c.per), c.b_day) << c.per;
    EXPECT_EQ(cm_get_block_paydd(deal, b->blk_next, c.per), c.c_day) << c.per;
  }
}

// Tranche C pays quarterly (periods 1, 4, 7, ...) and, once its INTPAY_WHEN condition holds
// from deal period 5 on, in every period: the condition is evaluated only in periods off its
// quarterly grid. Before period 5 a grid period pays three months at 6 on the 30/360 basis; from
// period 5 on each period pays the one month since the last payment (10,000 on its untouched
// balance), a grid period as well: a forced payment moves the accrual start, so the days it
// paid are not counted again. A second run starts from the grid again.
TEST(BlockStageRun, IntpayWhenAddsInterestPeriodsOffTheGrid) {
  OpenedDeal d("INTPAYWHEN", kStageDirs);
  cmop deal = nullptr;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    ASSERT_NO_FATAL_FAILURE(run_at_cpr(d, 6.0));
    deal = d.deal();
    for (int32_t per = deal->clock.startper; per <= deal->clock.startper + 11; ++per) {
      SCOPED_TRACE(per);
      cm_read_tranche_extended(deal, 3, per, 1.0, 0);
      const double interest = deal->store.dskio_rec[DSKIOFLD_INTEREST];
      const bool on_grid = (per - 1) % 3 == 0;
      const double month = 2'000'000.0 * 6.0 / 1200.0;
      EXPECT_NEAR(interest, per >= 5 ? month : on_grid ? 3.0 * month : 0.0, 1e-6);
    }
  }
  const blkp c = deal->items.cmo_blkp_list->blk_next->blk_next;
  // The condition's value is taken only off the grid: a grid period pays without it.
  const struct {
    int32_t per;
    double expected;
  } flags[] = {{3, 0.0}, {4, 0.0}, {6, 1.0}, {7, 0.0}, {8, 1.0}};
  for (const auto &f : flags) {
    deal->curper = f.per;
    c->blk_intpay_when_val = 5.0;
    cm_init_one_block_intpay_when_flag(deal, c);
    EXPECT_EQ(c->blk_intpay_when_val, f.expected) << f.per;
  }
}

} // namespace
