// The statistics' day count and calendar, and the two output blocks.
#include <gtest/gtest.h>

#include <memory>

#include "analytics/stats/aux_vects.h"
#include "analytics/stats/calendar_methods.h"
#include "analytics/stats_fixture.h"
#include "support/taking_trap.h"

namespace {

// The calendar handed back is the block's own object, borrowed through a raw pointer, so made
// stays empty: nothing was built for the caller to own.
TEST(StatsCalendar, TrancheBlockGivesCodeAndCalendar) {
  StatsDeal d;
  d.blk->blk_base_stage.stage_daycount = std::make_unique<daycount>();
  d.blk->blk_base_stage.stage_daycount->method = DC_ACTUAL360;
  d.blk->blk_base_stage.stage_busday = std::make_unique<businessday>();
  businessday *cal = nullptr;
  std::unique_ptr<businessday> made;
  EXPECT_EQ(cmo_stats_calendar_methods(&d.deal, &cal, &made), DC_ACTUAL360);
  EXPECT_EQ(cal, d.blk->blk_base_stage.stage_busday.get());
  EXPECT_FALSE(made);

  // A block with stages varies its code by period; a forced day count replaces any code.
  stage next;
  // DC_VECTOR comes back although the base stage still holds DC_ACTUAL360, because a second stage
  // is linked.
  d.blk->blk_base_stage.stage_next = &next;
  EXPECT_EQ(cmo_stats_calendar_methods(&d.deal, &cal, &made), DC_VECTOR);
  d.deal.stats.stats_force_daycount = DC_ACTUAL365;
  EXPECT_EQ(cmo_stats_calendar_methods(&d.deal, &cal, &made), DC_ACTUAL365);
  // next is destroyed before d, so the block must not be left pointing at it.
  d.blk->blk_base_stage.stage_next = nullptr;
}

TEST(StatsCalendar, TrancheWithoutBlocksAndBadNumbers) {
  StatsDeal d;
  businessday keep;
  // Pointing cal at a local object shows that the early return of 0 leaves the caller's pointer
  // untouched.
  businessday *cal = &keep;
  std::unique_ptr<businessday> made;
  d.deal.stats.stats_trno = 0; // the residual has no blocks
  EXPECT_EQ(cmo_stats_calendar_methods(&d.deal, &cal, &made), 0);
  EXPECT_EQ(cal, &keep);

  d.deal.stats.stats_trno = 4;
  // The trap has to be in place before the calls, since the bad numbers are reported as messages
  // as well as by the 0 returned.
  TakingTrap trap(&d.deal);
  EXPECT_EQ(cmo_stats_calendar_methods(&d.deal, &cal, &made), 0);
  EXPECT_TRUE(trap.took("Bad tranche# 4"));

  // With a valid tranche again, the lookup gets as far as the block number.
  d.deal.stats.stats_trno = 1;
  d.tr->t_blocks->blk_no = 9;
  EXPECT_EQ(cmo_stats_calendar_methods(&d.deal, &cal, &made), 0);
  EXPECT_TRUE(trap.took("Bad block# 9"));
  d.tr->t_blocks->blk_no = 1;
}

TEST(StatsCalendar, ForcedMethodOfACallerStream) {
  // Methods 0 and -4 null the caller's pointer, so their convention column is not checked; 2 ends
  // up as the convention of the caller's own calendar.
  struct Case {
    int8_t method;
    bool keeps;      // the calendar given stays
    int8_t convention; // its convention afterwards, when kept
  } cases[] = {{-1, true, BD_NONE}, {0, false, 0}, {-4, false, 0}, {2, true, 2}};
  for (const Case &c : cases) {
    // The call can change the given calendar in place, so each case starts from a new deal and
    // calendar.
    StatsDeal d;
    d.deal.stats.stats_trno = CMO_STATS_TRNO_STATSPARAM;
    d.deal.stats.stats_force_bdmethod = c.method;
    businessday given;
    businessday *cal = &given;
    std::unique_ptr<businessday> made;
    cmo_stats_calendar_methods(&d.deal, &cal, &made);
    // The cast makes a failure print a number, as int8_t would stream as a character.
    EXPECT_EQ(cal, c.keeps ? &given : nullptr) << int(c.method);
    if (c.keeps) {
      EXPECT_EQ(given.convention, c.convention) << int(c.method);
    }
    EXPECT_FALSE(made);
  }
}

TEST(StatsOutputBlocks, SwitchKeepAndFree) {
  StatsDeal d;
  double *df = cm_setup_stats_calc_aux_vects(&d.deal, 0, 1);
  ASSERT_NE(df, nullptr);
  EXPECT_EQ(d.deal.stats.stats_keep_df, 1);
  // A marker value, to show below that switching off and on again keeps both storage and contents.
  df[5] = 2.5;
  EXPECT_EQ(cm_setup_stats_calc_aux_vects(&d.deal, 0, 0), nullptr);
  EXPECT_EQ(d.deal.stats.stats_keep_df, 0);
  EXPECT_EQ(cm_setup_stats_calc_aux_vects(&d.deal, 0, 1), df); // kept while off
  EXPECT_EQ(df[5], 2.5);
  // Action 2 empties the vector, so df must not be read from here on.
  cm_setup_stats_calc_aux_vects(&d.deal, 0, 2);
  EXPECT_TRUE(d.deal.stats.stats_vdf.empty());
  EXPECT_NE(cm_setup_stats_calc_aux_vects(&d.deal, 1, 1), nullptr);
  EXPECT_EQ(d.deal.stats.stats_keep_index, 1);
  EXPECT_EQ(cm_setup_stats_calc_aux_vects(&d.deal, 2, 1), nullptr); // only blocks 0 and 1
  // An unknown action returns null and leaves block 1 switched on.
  EXPECT_EQ(cm_setup_stats_calc_aux_vects(&d.deal, 1, 7), nullptr);
  EXPECT_EQ(d.deal.stats.stats_keep_index, 1);
  // Writes past either end are dropped.
  cm_stats_aux_put(&d.deal, 1, CMO_STATS_AUX_NVALS, 1.0);
  cm_stats_aux_put(&d.deal, 1, -1, 1.0);
  // The last valid index; back() also confirms that the block holds exactly CMO_STATS_AUX_NVALS
  // values.
  cm_stats_aux_put(&d.deal, 1, CMO_STATS_AUX_NVALS - 1, 3.0);
  EXPECT_EQ(d.deal.stats.stats_vindex.back(), 3.0);
}

} // namespace
