// The block stages of a run, on a deal whose tranche A pays 5, then 7 from June 2024 (a dated
// stage), then 9 from deal period 9 on (a WHEN stage, whose condition STAGERUN writes out and
// STAGETRIG reads from a trigger). The run through the public interface must pay each period's interest at the coupon of
// the stage in force, worked out here from the stored records; the scenario's stage list must
// hold each stage once, starting on the first of the month it started in. A trial pass followed
// by the real pass of the same period leaves only the real pass's stages.
#include <gtest/gtest.h>

#include "api/handle/opened_deal.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "clock/block_stages.h"
#include "clock/deal_clock.h"
#include "deal/items/triggers.h"
#include "deal/record/deal.h"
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

void check_stage_coupons(const char *name) {
  SCOPED_TRACE(name);
  OpenedDeal d(name, kStageDirs);
  ASSERT_NO_FATAL_FAILURE(run_at_cpr(d, 6.0));
  cmop deal = d.deal();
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
}

TEST(BlockStageRun, EachPeriodPaysTheCouponOfTheStageInForce) {
  for (const char *name : {"STAGERUN", "STAGETRIG"}) check_stage_coupons(name);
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
// history (on the grid after the last history stage), unless a WHEN stage is not in force yet.
TEST(BlockStageRun, StagesBeforeSettlementJoinTheHistory) {
  const struct {
    int32_t settle_paydate;
    bool when_in_force, added;
    const char *what;
  } cases[] = {
      {20240725, true, true, "June starts before the July settlement"},
      {20240625, true, true, "June starts in the settlement month"},
      {20240525, true, false, "June starts after settlement"},
      {20240725, false, false, "the WHEN stage is not in force yet"},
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
    cm_init_block_hist_stages(deal, a);
    ASSERT_EQ(stages_in(a->blk_hist_stages), 1) << "the base copy only";
    for (int k = 0; k < 2; ++k) cm_maybe_add_block_addl_hist_stages(deal, a); // added once
    ASSERT_EQ(stages_in(a->blk_hist_stages), c.added ? 2 : 1);
    EXPECT_EQ(june->stage_triggered, c.added ? 2 : 0);
    if (c.added) {
      const stage *h = a->blk_hist_stages->stage_next;
      EXPECT_EQ(h->stage_start_date, 20240601);
      EXPECT_EQ(h->stage_fix_rate, 7.0);
    }
  }
}

// The deal clock's pay grid follows the dated stages only: a run refuses a WHEN stage that
// would move it.
TEST(BlockStageRun, AWhenStageThatMovesThePayGridIsRefused) {
  OpenedDeal d("STAGERUN", kStageDirs);
  ASSERT_NE(d.h, nullptr);
  stage *when = d.deal()->items.cmo_blkp_list->blk_base_stage.stage_next->stage_next;
  ASSERT_NE(when->stage_when_expr, nullptr);
  when->stage_freq_given = 1;
  double speeds[2] = {0.0, 6.0};
  ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  EXPECT_NE(d.h->ocmo_run_stage, 4);
  EXPECT_EQ(d.last_error(), "Pay grid of a WHEN stage cm_block_stage_at is not supported yet");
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
