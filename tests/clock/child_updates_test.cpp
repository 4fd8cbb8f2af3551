// Update dates of child deals, through a test tree: a top deal whose period 1 pays on 25 January
// 2005 and a child whose period 1 paid on 15 January 2004, so that the child's periods run 12
// ahead of the top deal's (top period p is child period p + 12). Expected dates are counted by
// hand from the two anchors.
#include <gtest/gtest.h>

#include "clock/child_updates.h"
#include "clock/clock_fixture.h"
#include "clock/deal_clock.h"
#include "deal/record/deal_alloc.h"
#include "support/taking_trap.h"

namespace {

// The two deals pay on different days, the 25th and the 15th, so the day of an expected date shows
// which clock was used. Child period 13 is January 2005, the top deal's period 1.
struct ChildTree {
  ClockDeal top{20050125}, child{20040115};
  ChildTree() {
    top.deal.deal_name = "TOP";
    child.deal.deal_name = "CHILD";
    top.deal.next_in_tree = &child.deal;
    child.deal.parent = &top.deal;
    child.deal.matriarch = &top.deal;
  }
  cmop parent() { return &top.deal; }
  cmop kid() { return &child.deal; }
};

TEST(ChildUpdates, OffsetKeptInTheParentsRecordOfTheChild) {
  ChildTree t;
  EXPECT_EQ(cm_diff_curper_runtime(t.parent(), t.kid()), 0) << "no record of the child";
  // This call comes before any record exists, on purpose: there is nowhere to keep the offset and
  // it is lost. The record has to be added first and the offset kept after it; until both are done
  // the lookup gives 0.
  cm_keep_child_curper_offset(t.parent(), t.kid());
  EXPECT_EQ(cm_diff_curper_runtime(t.parent(), t.kid()), 0) << "still no record: nothing kept";
  cm_addto_dealref(t.parent(), "CHILD", nullptr, nullptr, 1);
  EXPECT_EQ(cm_diff_curper_runtime(t.parent(), t.kid()), 0) << "a record, offset not kept yet";
  cm_keep_child_curper_offset(t.parent(), t.kid());
  EXPECT_EQ(cm_diff_curper_runtime(t.parent(), t.kid()), 12);
}

// The first date on the given day after the anchor is found, and one month is taken off. That
// gives the latest such date that is not after the anchor: with 15 January 2004, day 20 gives 20
// December 2003 and day 10 gives 10 January 2004.
TEST(ChildUpdates, PayDateBeforeTheFirstOnTheDayAfterTheAnchor) {
  ChildTree t;
  struct Case {
    const char *pnum;
    int32_t day, expected;
    const char *reason;
  };
  const Case cases[] = {
      {"CHILD", 20, 20031220, "child anchor 15 Jan 2004: 20 Jan 2004 is after it, a month back"},
      {"CHILD", 10, 20040110, "10 Jan is not after the anchor: 10 Feb, a month back"},
      {"CHILD", 15, 20040115, "the anchor's own day is not after it"},
      {"NONE", 31, 20041231, "no such deal: the top deal's anchor 25 Jan 2005, 31 Jan, back"},
      {nullptr, 26, 20041226, "no text: the deal's own anchor"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(cm_parent_anchor_date_to_child_paydate(t.parent(), c.pnum, c.day), c.expected)
        << c.reason;
  // Without an anchor there is nothing to count from, and the function returns 0 instead of a
  // date.
  t.child.deal.clock.curper_anchor_date = 0;
  EXPECT_EQ(cm_parent_anchor_date_to_child_paydate(t.parent(), "CHILD", 20), 0) << "no anchor";
}

TEST(ChildUpdates, HistoryTheChildNeedsForItsParent) {
  ChildTree t;
  // Top CDU month December 2004 is top period 0, child period 12, paying 15 Dec 2004: the child
  // month of a December 2004 cutoff is December 2004.
  struct Case {
    int32_t cutoff, use_hist, base;
    int32_t from_cutoff, months, earliest;
    const char *reason;
  };
  // The months needed are the larger of the distance back to the cutoff and the parent's own
  // history use, and the earliest month is the base less that number. In the second row the larger
  // of 6 and 9 is 9, which takes June 2005 back to September 2004. A distance of -1 with no
  // history use gives 0 months.
  const Case cases[] = {
      {20041215, 0, 20050601, 6, 6, 20041201, "June back to December: 6 months"},
      {20041215, 9, 20050601, 6, 9, 20040901, "the parent's own history use is longer"},
      {0, 3, 20050601, 0, 3, 20050301, "no cutoff: the parent's history use alone"},
      {20041215, 0, 20041101, -1, 0, 20041101, "cutoff after the base: none needed"},
  };
  for (const Case &c : cases) {
    t.top.deal.hdr.cutoff_date = c.cutoff;
    t.top.deal.use_hist = c.use_hist;
    EXPECT_EQ(cm_child_required_use_hist_from_parent_cutoff_date(t.kid(), t.parent(), c.base),
              c.from_cutoff)
        << c.reason;
    // The start value of -1 is no date, so a call that left the result unwritten would fail the
    // check below.
    int32_t earliest = -1;
    EXPECT_EQ(cm_determine_child_use_hist(t.kid(), t.parent(), nullptr, c.base, &earliest),
              c.months)
        << c.reason;
    EXPECT_EQ(earliest, c.earliest) << c.reason;
  }
}

TEST(ChildUpdates, SettlementDateTheParentNeeds) {
  ChildTree t;
  // Top settlement period 5 is child period 17; the child's pay date of period 16 is 15 April
  // 2005: a child settled after it misses the first payment the top deal receives.
  struct Case {
    int32_t settle_per, startper, date, expected;
    const char *reason;
  };
  // The result is the earlier of the date given and the child's pay date one period before the
  // matching child period. For top period 6 that is child period 17, 15 May 2005, so 1 May is
  // kept.
  const Case cases[] = {
      {5, 0, 20050501, 20050415, "settled after the child's period-16 pay date: moved to it"},
      {5, 0, 20050401, 20050401, "settled before it: kept"},
      {0, 5, 20050501, 20050415, "no settlement period: the start period"},
      {6, 0, 20050501, 20050501, "period 6 (child 18): the period-17 date 15 May is later"},
  };
  for (const Case &c : cases) {
    // Both periods are set in every row, because the start period is used only when the settlement
    // period is 0.
    t.top.deal.clock.settle_per = c.settle_per;
    t.top.deal.clock.startper = c.startper;
    EXPECT_EQ(cm_determine_child_adj_settle_date(t.parent(), nullptr, t.kid(), c.date),
              c.expected)
        << c.reason;
  }
}

TEST(ChildUpdates, RequiredChildMonthsAndTheStaleMark) {
  struct Case {
    int32_t parent_date, child_latest, month;
    uint8_t stale;
    const char *reason;
  };
  const Case cases[] = {
      {20050601, 20050601, 20050601, 0, "June 2005 (top period 6, child period 18)"},
      {20050615, 20050701, 20050601, 0, "any day of the month; a newer child update"},
      {20050601, 20050501, 20050601, 1, "the child's latest update is older: stale"},
  };
  for (const Case &c : cases) {
    // The stale mark stays on a child once it is set, so each row needs a new tree; otherwise one
    // row could decide the result of the next.
    ChildTree t;
    t.child.deal.clock.latest_cdu_date = c.child_latest;
    int32_t *list = nullptr;
    ASSERT_EQ(cm_child_cduyymm_required(t.parent(), &list, c.parent_date, "CHILD"), 1) << c.reason;
    ASSERT_NE(list, nullptr);
    // The month is given as its first day, so a parent date of 15 June comes back as 20050601.
    EXPECT_EQ(list[0], c.month) << c.reason;
    EXPECT_EQ(t.child.deal.clock.stale_cdu, c.stale) << c.reason;
    // The list is passed to the caller, who has to release it, and this is done through the parent
    // deal that was given to the call.
    cmo_release(t.parent(), list);
  }
  ChildTree t;
  t.child.deal.clock.latest_cdu_date = 20050601;
  EXPECT_EQ(cm_mark_child_stale_cdu(t.kid(), 20050601), 0);
  // July is later than the child's latest update of June, which sets the mark. The next call asks
  // for June again, which alone would not set it, and still gets 1.
  EXPECT_EQ(cm_mark_child_stale_cdu(t.kid(), 20050701), 1);
  EXPECT_EQ(cm_mark_child_stale_cdu(t.kid(), 20050601), 1) << "the mark stays";
}

TEST(ChildUpdates, ChildNotLoadedIsNotSupported) {
  ChildTree t;
  // The pointer starts out as something other than null, so the check after the call proves that
  // the function cleared it. A caller that frees the list after an error would otherwise free a
  // wrong address.
  int32_t *list = reinterpret_cast<int32_t *>(&t); // anything but NULL
  EXPECT_EQ(t.top.run([&] { cm_child_cduyymm_required(t.parent(), &list, 20050601, "OTHER"); }),
            "Opening the child deal OTHER is not supported yet");
  EXPECT_EQ(list, nullptr) << "nothing for the caller to free after the error";

  // With the trap in place the error does not end the call from outside: the function returns to
  // its caller with 0 as the count, so its own handling after the error is tested too.
  TakingTrap trap(t.parent());
  list = reinterpret_cast<int32_t *>(&t);
  EXPECT_EQ(cm_child_cduyymm_required(t.parent(), &list, 20050601, "OTHER"), 0);
  EXPECT_EQ(list, nullptr) << "the error came back: still nothing to free";
  EXPECT_TRUE(trap.took("Opening the child deal OTHER is not supported yet"));
}

TEST(ChildUpdates, BondDataDealPayDatesAreNotSupported) {
  ClockDeal bond(20050125);
  bond.deal.deal_name = "BDC#BOND";
  // The family in the deal header is what selects the unsupported case; the clock itself is an
  // ordinary one.
  bond.deal.hdr.family = CMO_BOND_DATA_FAMILY;
  EXPECT_EQ(bond.run([&] { cm_curper_to_deal_paydate(&bond.deal, 3); }),
            "The bond-data pay date of deal BDC#BOND is not supported yet");
  TakingTrap trap(&bond.deal);
  EXPECT_EQ(cm_curper_to_deal_paydate(&bond.deal, 3), 0) << "no ordinary date stands in";
  // The same deal and clock give the normal date, 25 March 2005 for period 3, as soon as the
  // family is cleared.
  bond.deal.hdr.family = 0;
  EXPECT_EQ(cm_curper_to_deal_paydate(&bond.deal, 3), 20050325);
}

} // namespace
