// The clocks of a deal tree: a top deal whose period 1 pays in January 2005 and a child whose
// period 1 paid in January 2004 (its periods run 12 ahead), with a grandchild that keeps a stored
// offset to the top deal; the offsets, dates carried to the child, and code 9 of
// ocmo_date_convert.
#include <gtest/gtest.h>

#include "api/ocmo_dates.h"
#include "clock/child_clock.h"
#include "clock/deal_clock.h"
#include "clock/clock_fixture.h"

namespace {

// The three deals pay first in January 2005, 2004 and 2003, so the child runs 12 periods ahead of
// the top deal and the grandchild 24. The parent pointer names the deal directly above, while the
// matriarch is the top deal for both.
struct Tree {
  ClockDeal top{20050125}, child{20040115}, grand{20030125};
  Tree() {
    top.deal.deal_name = "TOP";
    child.deal.deal_name = "CHILD";
    grand.deal.deal_name = "GRAND";
    top.deal.next_in_tree = &child.deal;
    child.deal.next_in_tree = &grand.deal;
    child.deal.parent = &top.deal;
    grand.deal.parent = &child.deal;
    child.deal.matriarch = grand.deal.matriarch = &top.deal;
  }
};

TEST(ChildClock, OffsetsAndCarriedDates) {
  Tree t;
  cmop top = &t.top.deal, child = &t.child.deal;
  EXPECT_EQ(cm_is_direct_parent_cmop(top, child), 1);
  EXPECT_EQ(cm_is_direct_parent_cmop(child, top), 0);
  EXPECT_EQ(cm_is_direct_parent_cmop(top, &t.grand.deal), 0) << "a grandchild";
  EXPECT_EQ(cmo_diff_curper_to_child(top, child), 12);
  EXPECT_EQ(cm_diff_curper(child, top), -12);
  // Top period 3 and child period 15 both fall in March 2005. The division by 100 drops the day,
  // since one deal pays on the 25th and the other on the 15th.
  EXPECT_EQ(cm_curper_to_deal_paydate(child, 3 + 12) / 100, cm_curper_to_deal_paydate(top, 3) / 100)
      << "parent period p and child period p + d pay in one month";
  // Top period 5 matches child period 5 + 12 = 17, so a child that starts at 18 is one period
  // ahead, and one that starts at 16 is one behind.
  top->clock.startper = 5;
  child->clock.startper = 18;
  EXPECT_EQ(cm_child_cdu_advanced_npers(top, child), 1);
  child->clock.startper = 16;
  EXPECT_EQ(cm_child_cdu_advanced_npers(top, child), -1);

  EXPECT_EQ(cm_deal_paydate_to_child_paydate(top, 20050325, "CHILD", 20), 20050320);
  EXPECT_EQ(cm_deal_paydate_to_child_paydate(top, 20050325, "CHILD", 0), 20050315)
      << "the child's own pay day";
  EXPECT_EQ(cm_deal_paydate_to_child_paydate(top, 20050325, "NONE", 20), 0);
  child->clock.dci.dci_cdu_deal_offset = 1;
  EXPECT_EQ(cm_cdu_date_parent_to_child(top, child, 20050301), 20050201);
}

TEST(ChildClock, ParentToChildPayDates) {
  Tree t;
  // 25 March 2005 is top period 3. The stored offset makes it period 27 of the grandchild, which
  // is March 2005 counted from January 2003.
  t.grand.deal.clock.top_curper_offset = 24;
  struct Case {
    ClockDeal *self, *other;
    int32_t expected;
    const char *reason;
  };
  const Case cases[] = {
      {&t.child, &t.top, 20050315, "a direct child: the parent-to-child offset"},
      {&t.grand, &t.top, 20050325, "not a direct child: its stored offset (period 27)"},
      {&t.top, &t.top, 20050325, "the same deal: no shift"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(ocmo_date_convert(&c.self->handle, OCMODATE_DEALPAYDATE_PARENT_TO_CHILD, 20050325,
                                &c.other->handle, nullptr),
              c.expected)
        << c.reason;
  }
  // The unset mark, unlike 0, means that no offset is stored, so the offset is worked out from the
  // two clocks. It comes to 24 again and the date stays the same.
  t.grand.deal.clock.top_curper_offset = CMO_UNSET_CURPER_OFFSET;
  EXPECT_EQ(ocmo_date_convert(&t.grand.handle, OCMODATE_DEALPAYDATE_PARENT_TO_CHILD, 20050325,
                              &t.top.handle, nullptr),
            20050325)
      << "no stored offset: the top-to-grandchild offset (24)";

  ClockDeal outside(20040325);
  outside.deal.deal_name = "OUTSIDE";
  EXPECT_EQ(ocmo_date_convert(&outside.handle, OCMODATE_DEALPAYDATE_PARENT_TO_CHILD, 20050325,
                              &t.top.handle, nullptr),
            20050325)
      << "outside the tree: this deal's offset to the parent (12)";
  // The deal now has a parent, but that parent is the child and not the top deal passed in. The
  // conversion is refused: it returns 0, which is no date, and leaves the reason as a message on
  // the handle.
  outside.deal.parent = &t.child.deal;
  EXPECT_EQ(ocmo_date_convert(&outside.handle, OCMODATE_DEALPAYDATE_PARENT_TO_CHILD, 20050325,
                              &t.top.handle, nullptr),
            0);
  EXPECT_EQ(outside.msg(), "OCMO_DATE_CONVERT: for OCMODATE_DEALPAYDATE_PARENT_TO_CHILD deal "
                           "OUTSIDE is not a child \"rump\" ocmo of the deal TOP ");
}

} // namespace
