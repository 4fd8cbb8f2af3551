// The stage history and stage set-up of a block on a small clock deal whose period 1 pays on
// 20240125 (period n pays on the 25th of the n-th month of 2024): a stage read from an update
// file takes its first pay date and its grid, drops the later stages without an ANCHOR and
// becomes current when in force; the deal-file set-up warns at error-check level 10 when a
// stage's business-day rule would put its first pay date before the adjusted pay date of the
// month before.
#include <gtest/gtest.h>

#include <string>

#include "clock/balance_fixture.h"
#include "clock/block_stages.h"
#include "deal/items/block_records.h"
#include "deal/record/deal_alloc.h"
#include "parser/tranches/block_hist_stages.h"
#include "util/business_days.h"
#include "util/error_record.h"

namespace {

// Block 1 pays monthly on the 25th (or on `payday`) from `first_paydate` on, with one dated
// deal-file stage from September 2024 so that it counts as staged. Its history holds the copy
// of its base stage and, when asked, a later stage from November 2024.
struct HistoryDeal : BalanceDeal {
  tranche &t = add_tranche();
  block &b = add_block(t, 100, 100);
  stage *later = nullptr; // the November history stage

  HistoryDeal(int32_t first_paydate, int32_t first_pay_per, uint8_t payday) {
    stage &base = b.blk_base_stage;
    base.stage_freq = 1;
    base.stage_nextpay = first_paydate;
    base.stage_payday = payday;
    base.stage_first_pay_per = base.stage_anchor_per = first_pay_per;
    b.b_first_paydate = first_paydate;
    b.b_first_pay_per = first_pay_per;
    b.b_payday = payday;
    stagep september = cmo_alloc_record<stage>(&deal);
    september->stage_start_date = september->stage_date = 20240901;
    base.stage_next = september;
    b.blk_hist_stages = cm_dup_block_stage(&deal, &base);
    b.blk_hist_stages->stage_start_date = 0;
  }
  void add_later_history_stage(bool own_anchor) {
    later = cmo_alloc_record<stage>(&deal);
    later->stage_start_date = later->stage_date = 20241101;
    later->stage_anchor_given = own_anchor ? 1 : 0;
    b.blk_hist_stages->stage_next = later;
  }
  // A stage as an update file gives it: from June 2024, with the anchor period its ANCHOR
  // date gives (0 for none).
  stagep update_stage(int32_t anchor_per) {
    stagep s = cmo_alloc_record<stage>(&deal);
    s->stage_start_date = s->stage_date = 20240601;
    s->stage_freq = 3;
    s->stage_anchor_per = anchor_per;
    s->stage_anchor_given = anchor_per > 0 ? 1 : 0;
    return s;
  }
};

int32_t length(const stage *s) {
  int32_t n = 0;
  for (; s; s = s->stage_next) ++n;
  return n;
}

TEST(StageHistory, AnUpdateStageTakesItsFirstPayDateAndGrid) {
  struct Case {
    int32_t first_paydate, first_pay_per; // of the block and its base stage
    uint8_t payday;
    int32_t anchor_per;                   // from the update's ANCHOR; 0 none
    int32_t nextpay, handover, anchor, first;
    const char *reason;
  } cases[] = {
      {20240125, 1, 25, 0, 20240125, 6, 6, 1,
       "after the first payment: the predecessor's first pay date; the monthly grid hands over "
       "in June, period 6"},
      {20240125, 1, 25, 8, 20240125, 8, 8, 0,
       "an ANCHOR of its own (period 8): it hands over there, its grid is not searched"},
      {20240910, 9, 10, 7, 20240710, 7, 7, 0,
       "before the block's first payment: its ANCHOR period 7 (July) on the block's pay day 10"},
      {20240910, 9, 10, 0, 0, 0, 9, 9,
       "before the first payment without an ANCHOR: no first pay date; no payment of the old "
       "grid before June, so it starts at the block's first pay period 9"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reason);
    HistoryDeal d(c.first_paydate, c.first_pay_per, c.payday);
    d.deal.curdate = 20240725;
    stagep added = d.update_stage(c.anchor_per);
    EXPECT_EQ(d.run([&] { cm_add_block_hist_stage(&d.deal, &d.b, added); }), "");
    ASSERT_EQ(d.b.blk_hist_stages->stage_next, added);
    EXPECT_EQ(added->stage_nextpay, c.nextpay);
    EXPECT_EQ(added->stage_prev_pay_per, c.handover);
    EXPECT_EQ(added->stage_anchor_per, c.anchor);
    EXPECT_EQ(added->stage_first_pay_per, c.first);
    EXPECT_EQ(d.b.blk_cur_stage, added) << "in force at the current date 20240725";
  }
}

// The stage after the update stage goes unless it carries an ANCHOR of its own; the stage in
// force at the current date becomes current.
TEST(StageHistory, LaterStagesStayOnlyWithAnAnchorOfTheirOwn) {
  struct Case {
    bool own_anchor;
    int32_t curdate;
    int32_t stages;
    int current; // 0 the head, 1 the update stage, 2 the November stage
  } cases[] = {
      {false, 20241215, 2, 1},
      {true, 20241215, 3, 2},
      {true, 20240531, 3, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.own_anchor << " " << c.curdate);
    HistoryDeal d(20240125, 1, 25);
    d.add_later_history_stage(c.own_anchor);
    d.deal.curdate = c.curdate;
    stage *november = d.later;
    stagep added = d.update_stage(0);
    EXPECT_EQ(d.run([&] { cm_add_block_hist_stage(&d.deal, &d.b, added); }), "");
    ASSERT_EQ(length(d.b.blk_hist_stages), c.stages);
    const stage *expected[] = {d.b.blk_hist_stages, added, november};
    EXPECT_EQ(d.b.blk_cur_stage, expected[c.current]);
    if (c.own_anchor) {
      EXPECT_EQ(added->stage_next, november);
    }
  }
}

// Block 1 pays on the 25th; its base stage moves a pay date by 40 calendar days (CD_OFFSET 40)
// or 20, its August 2024 stage does not move it. August's pay date 20240825 stays; July's,
// 20240725, becomes 20240903 with 40 days, after August's: the warning (at level 10 and
// above); 20240814 with 20 days: none.
TEST(StageHistory, ABusinessDayRuleThatPutsAStageBeforeTheMonthBeforeIsWarnedOf) {
  struct Case {
    int32_t level, offset_days;
    bool warned;
  } cases[] = {{10, 40, true}, {9, 40, false}, {10, 20, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << "level " << c.level << ", " << c.offset_days << " days");
    HistoryDeal d(20240125, 1, 25);
    cmo_free_stages_list(&d.deal, d.b.blk_hist_stages);
    d.b.blk_hist_stages = nullptr;
    stage &base = d.b.blk_base_stage;
    base.stage_busday = std::make_unique<businessday>();
    base.stage_busday->convention = BD_CD_OFFSET;
    base.stage_busday->count = c.offset_days;
    stage *september = base.stage_next;
    september->stage_start_date = september->stage_date = 20240801;
    cm_thread_get_cmoerrp(&d.deal)->errchk_level = c.level;
    const std::string message =
        d.run([&] { cm_setup_block_cdi_stages_clock_info(&d.deal, &d.b); });
    const std::string expected = "For deal TESTDEAL tranche/block " +
                                 dbgname_from_blockno(&d.deal, 1) +
                                 " NEXTSTAGE 20240801 businessday adjusted date 20240825 is "
                                 "earlier than previous month businessday adjusted date 20240903 ";
    EXPECT_EQ(message.find(expected) != std::string::npos, c.warned) << message;
    if (!c.warned) {
      EXPECT_EQ(message, "");
    }
  }
}

} // namespace
