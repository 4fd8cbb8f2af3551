// The stage history of a block when an update file's stage drops later stages: the block's
// current stage never points at a dropped (freed) stage, also when the stage's grid set-up
// fails after the drop. Run under AddressSanitizer, a dangling current stage is a
// heap-use-after-free at the read below.
#include "parser/tranches/block_hist_stages.h"

#include <gtest/gtest.h>

#include <string>

#include "clock/balance_fixture.h"
#include "deal/record/deal_alloc.h"

namespace {

// Block 1 pays monthly on the 25th from period 1, with one dated deal-file stage (so that it
// counts as staged); its history holds the copy of its base stage and a stage from November
// 2024 without an ANCHOR of its own, which is the block's current stage.
struct DroppedStageDeal : BalanceDeal {
  tranche &t = add_tranche();
  block &b = add_block(t, 100, 100);
  stage *november = nullptr;

  DroppedStageDeal() {
    stage &base = b.blk_base_stage;
    base.stage_freq = 1;
    base.stage_nextpay = b.b_first_paydate = 20240125;
    base.stage_first_pay_per = base.stage_anchor_per = b.b_first_pay_per = 1;
    b.b_payday = base.stage_payday = 25;
    stagep september = cmo_alloc_record<stage>(&deal);
    september->stage_start_date = september->stage_date = 20240901;
    base.stage_next = september;
    b.blk_hist_stages = cm_dup_block_stage(&deal, &base);
    b.blk_hist_stages->stage_start_date = 0;
    november = cmo_alloc_record<stage>(&deal);
    november->stage_start_date = november->stage_date = 20241101;
    november->stage_freq = 6;
    b.blk_hist_stages->stage_next = november;
    b.blk_cur_stage = november;
    b.blk_cur_cpn = &november->stage_coupon;
  }
  // The update file's stage from June 2024, quarterly, without an ANCHOR.
  stagep june() {
    stagep s = cmo_alloc_record<stage>(&deal);
    s->stage_start_date = s->stage_date = 20240601;
    s->stage_freq = 3;
    return s;
  }
};

TEST(BlockHistStages, TheCurrentStageNeverPointsAtADroppedStage) {
  struct Case {
    bool clock_anchored; // false: the grid set-up of the new stage fails (no deal clock)
    int32_t curdate;
    int current; // 0 the history head, 1 the update stage
    const char *reason;
  } cases[] = {
      {true, 20241215, 1, "the update stage is in force at the current date"},
      {true, 20240531, 0, "before the update stage: the head"},
      {false, 20241215, 1, "the grid set-up fails after the drop: still the stage in force"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reason);
    DroppedStageDeal d;
    d.deal.curdate = c.curdate;
    if (!c.clock_anchored) d.deal.clock.curper_anchor_date = 0;
    stagep added = d.june();
    const std::string message =
        d.run([&] { cm_add_block_hist_stage(&d.deal, &d.b, added); });
    EXPECT_EQ(message.empty(), c.clock_anchored) << message;
    ASSERT_EQ(d.b.blk_hist_stages->stage_next, added);
    EXPECT_EQ(added->stage_next, nullptr) << "the November stage is dropped";
    const stage *expected[] = {d.b.blk_hist_stages, added};
    EXPECT_EQ(d.b.blk_cur_stage, expected[c.current]);
    EXPECT_EQ(d.b.blk_cur_cpn, &d.b.blk_cur_stage->stage_coupon);
    EXPECT_EQ(d.b.blk_cur_stage->stage_freq, c.current == 0 ? 1 : 3);
  }
}

} // namespace
