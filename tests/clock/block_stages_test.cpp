// The payment grid of a block's stages: the hand-over from a monthly and from a quarterly grid,
// an ANCHOR date, a WHEN stage between two dated stages, a stage first pay date before the deal,
// and the stage made current at the block's first pay date.
#include "clock/block_stages.h"

#include <gtest/gtest.h>

#include <string>

#include "clock/balance_fixture.h"
#include "clock/clock_setup.h"
#include "deal/record/deal_alloc.h"

namespace {

// Block 1 pays monthly from 20240125 (period 1) with the given base frequency; stages are
// appended to its chain.
struct StageDeal : BalanceDeal {
  // Members are built in the order they are declared, and add_block needs an existing tranche, so
  // the tranche has to stand before the block.
  tranche &t = add_tranche();
  block &b = add_block(t, 100, 100);
  explicit StageDeal(uint8_t base_freq = 1) {
    b.blk_base_stage.stage_freq = base_freq;
    // The first pay date, its period and the base stage's first pay period have to agree: 25
    // January 2024 is period 1 of this deal. Stage periods are counted from here, so August 2024
    // is period 8.
    b.b_first_paydate = 20240125;
    b.b_first_pay_per = 1;
    b.blk_base_stage.stage_first_pay_per = 1;
  }
  // The stage is put at the end of the chain and is not sorted by date, so callers add stages in
  // the order of their start dates. The record is allocated through the deal, and the reference
  // returned points to that record.
  stage &add_stage(int32_t start, uint8_t freq) {
    stagep s = cmo_alloc_record<stage>(&deal);
    s->stage_start_date = start;
    s->stage_date = start;
    s->stage_freq = freq;
    // The slot holds the address of the link itself, so the first stage and later ones are
    // appended in the same way.
    stagep *slot = &b.blk_base_stage.stage_next;
    while (*slot) slot = &(*slot)->stage_next;
    *slot = s;
    return *s;
  }
};

TEST(BlockStages, HandOverFromTheOldGrid) {
  // A quarterly grid anchored at 1 pays in 1, 4, 7 and 10, so its last payment by period 8 is 7,
  // and the new stage takes over there. An ANCHOR of October 2024 moves only the anchor, to period
  // 10; the hand-over stays at 7.
  struct Case {
    uint8_t base_freq;
    int32_t anchor_date; // ANCHOR of the new stage; 0 none
    int32_t handover, anchor, first;
    const char *reason;
  } cases[] = {
      {1, 0, 8, 8, 1, "after a monthly grid the stage starting in period 8 takes over at 8"},
      {3, 0, 7, 7, 1, "after a quarterly grid anchored at 1, at its last payment 7"},
      {3, 20241025, 7, 10, 1, "an ANCHOR date sets the anchor, not the first pay period"},
  };
  for (const Case &c : cases) {
    // The setup writes its results into the stages, so each row starts from a new deal.
    StageDeal d(c.base_freq);
    stage &s = d.add_stage(20240801, 3);
    s.stage_anchor_date = c.anchor_date;
    // The run helper returns the text of an error raised inside the call; an empty string means
    // that the setup went through.
    EXPECT_EQ(d.run([&] { cm_setup_block_cdi_stages_clock_info(&d.deal, &d.b); }), "");
    EXPECT_EQ(s.stage_prev_pay_per, c.handover) << c.reason;
    EXPECT_EQ(s.stage_anchor_per, c.anchor) << c.reason;
    EXPECT_EQ(s.stage_first_pay_per, c.first) << c.reason;
  }
}

TEST(BlockStages, WhenStageBetweenDatedStages) {
  StageDeal d(1);
  stage &q = d.add_stage(20240801, 3); // periods 8, 11, 14, ...
  stage &w = d.add_stage(20241001, 6);
  char when_mark = 0;
  // The mark is the address of a local character, not an expression, so it must not be evaluated
  // or freed.
  w.stage_when_expr = reinterpret_cast<exprp>(&when_mark); // only compared with NULL here
  stage &m = d.add_stage(20241201, 1);
  EXPECT_EQ(d.run([&] { cm_setup_block_cdi_stages_clock_info(&d.deal, &d.b); }), "");
  EXPECT_EQ(w.stage_first_pay_per, 1) << "a WHEN stage pays from the block's first pay period";
  EXPECT_EQ(w.stage_anchor_per, 1);
  // December 2024 is period 12, and the last payment of the grid 8, 11, 14 by then is 11. The WHEN
  // stage's own six-month grid from 1 (1, 7, 13) would have given 7, so it takes no part in the
  // hand-over.
  EXPECT_EQ(m.stage_prev_pay_per, 11) << "the next dated stage follows the quarterly grid of 8";
  EXPECT_EQ(q.stage_prev_pay_per, 8);
  // The false expression is taken off before the deal is torn down, so that no cleanup can treat
  // it as a real one.
  w.stage_when_expr = nullptr;
}

TEST(BlockStages, StageInForceAndFirstPaydateCheck) {
  StageDeal d(1);
  // This stage starts in the month of the block's first payment, 25 January 2024, so it already
  // replaces the base stage in period 1.
  stage &s = d.add_stage(20240101, 3);
  EXPECT_EQ(d.run([&] { cm_setup_block_cdi_stages_clock_info(&d.deal, &d.b); }), "");
  EXPECT_EQ(d.b.blk_cur_stage, &s) << "the stage in force at the first pay date is current";
  StageDeal e(1);
  // The first pay date set here, 25 December 2023, lies before the deal's 25 January 2024. The
  // setup has to report this as an error, and the check looks for that text within the message.
  e.add_stage(20240801, 3).stage_nextpay = 20231225;
  EXPECT_NE(e.run([&] { cm_setup_block_cdi_stages_clock_info(&e.deal, &e.b); })
                .find("Block 1 stage first paydate 20231225 earlier than deal first pay date"),
            std::string::npos);
}

// The clock setup is not run in this test: the choice rests on the start dates alone. The stage w
// starts on 1 September, so 15 October would select it if its condition did not exclude it.
TEST(BlockStages, StageInForceAtADate) {
  StageDeal d(1);
  stage &q = d.add_stage(20240801, 3);
  stage &w = d.add_stage(20240901, 6);
  char when_mark = 0;
  w.stage_when_expr = reinterpret_cast<exprp>(&when_mark); // only compared with NULL here
  struct Case {
    int32_t date;
    const stage *expect;
    const char *reason;
  } cases[] = {
      {20240731, &d.b.blk_base_stage, "the last day of the month before: the base stage"},
      {20240801, &q, "the first day of the stage's month"},
      {20240831, &q, "any day of that month"},
      {20241015, &q, "a WHEN stage is passed over"},
  };
  for (const Case &c : cases) {
    cmo_set_current_stagep(&d.deal, &d.b, c.date, 1);
    EXPECT_EQ(d.b.blk_cur_stage, c.expect) << c.reason;
    // The current coupon is a pointer into the current stage, so it has to move whenever the stage
    // does; otherwise the block would pair one stage with the coupon of another.
    EXPECT_EQ(d.b.blk_cur_cpn, &c.expect->stage_coupon) << c.reason;
  }
  cm_restore_stagep(&d.deal, &d.b, &d.b.blk_base_stage);
  EXPECT_EQ(d.b.blk_cur_stage, &d.b.blk_base_stage) << "the saved stage is put back";
  // The restore above put the base stage back, so a search that starts from the current stage
  // still finds q ahead of it.
  cmo_set_current_stagep(&d.deal, &d.b, 20241015, 0);
  EXPECT_EQ(d.b.blk_cur_stage, &q) << "without from_start the search goes on from the current stage";
  w.stage_when_expr = nullptr;

  StageDeal plain(1);
  // A frequency left over from another stage is put on the block, so that the last check shows it
  // being replaced by the base stage's 1.
  plain.b.blk_cur_freq = 3;
  cmo_set_current_stagep(&plain.deal, &plain.b, 20250101, 1);
  EXPECT_EQ(plain.b.blk_cur_stage, &plain.b.blk_base_stage) << "no NEXTSTAGE: the base stage";
  EXPECT_EQ(plain.b.blk_cur_freq, 1) << "and the base frequency";
}

TEST(BlockStages, ScenarioAndHistoryListsComeFirst) {
  StageDeal d(1);
  d.add_stage(20240801, 3);
  // For 1 September the block's own chain would give its August stage. The history chain holds a
  // June stage instead, so the result shows which list was searched.
  stage hist_base, hist_later, scen_base;
  hist_later.stage_start_date = 20240601;
  hist_base.stage_next = &hist_later;
  d.b.blk_hist_stages = &hist_base;
  cmo_set_current_stagep(&d.deal, &d.b, 20240901, 1);
  EXPECT_EQ(d.b.blk_cur_stage, &hist_later) << "the history list serves without a scenario list";
  // The list has one entry for each scenario number: entry 0 is empty and entry 1 has a chain of
  // its own.
  d.b.b_scen_stages = {nullptr, &scen_base};
  d.deal.store.ith_scen = 0;
  cmo_set_current_stagep(&d.deal, &d.b, 20240901, 1);
  EXPECT_EQ(d.b.blk_cur_stage, &hist_later) << "an empty scenario entry falls back to history";
  d.deal.store.ith_scen = 1;
  cmo_set_current_stagep(&d.deal, &d.b, 20240901, 1);
  EXPECT_EQ(d.b.blk_cur_stage, &scen_base) << "the current scenario's list";
  // The scenario and history lists point to local stages that are gone before the deal is, so the
  // block is freed of them here, and its current stage is moved back to its own base stage.
  d.b.b_scen_stages.clear();
  d.b.blk_hist_stages = nullptr;
  hist_base.stage_next = nullptr;
  cm_restore_stagep(&d.deal, &d.b, &d.b.blk_base_stage);
}

} // namespace
