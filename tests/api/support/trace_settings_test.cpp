// The trace window and switches set from the host's integers, and their hand-down to child deals.
#include "api/support/trace_settings.h"

#include <gtest/gtest.h>

#include <memory>

#include "api/ocmo_debug.h"
#include "deal/items/collat_fields.h"
#include "deal/items/dealrefs.h"
#include "support/taking_trap.h"

namespace {

// The parent's list owns the reference, while the child stays a local of the test. Nothing here
// stops the same child from being hung twice, and one test relies on that.
void hang_child(cmop parent, cmop child) {
  auto ref = std::make_unique<cmo_dealref>();
  ref->dr_child = child;
  parent->coll.dealrefs.push_back(std::move(ref));
}

// There is no wanted first date: it is expected back exactly as passed in.
struct TalkCase {
  const char *why;
  int32_t first_per, last_per, first_date, last_date;
  int32_t want_first, want_last, want_last_date;
  uint8_t cash, suppressed, rule_display, define_detail, collat_detail, rule_steps;
};

// Signs and high digits of the periods carry switches. A first period of -111002 turns on cash
// detail by its sign; its size then splits into 100000 for rule display, 10000 for define detail,
// 1000 for collateral detail and period 2. In the last period the sign suppresses, and 1012 means
// rule steps with period 12.
TEST(TraceSettings, TheIntegersSetTheWindowAndTheEncodedSwitches) {
  const TalkCase cases[] = {
      {"plain window", 3, 9, 20240101, 20241231, 3, 9, 20241231, 0, 0, 0, 0, 0, 0},
      {"rule display and collateral detail", 5 + 100000 + 1000, 9, 0, 0, 5, 9, 0, 0, 0, 1, 0, 1,
       0},
      {"define-variable detail", 10000 + 7, 9, 0, 0, 7, 9, 0, 0, 0, 0, 1, 0, 0},
      {"negative first period: cash detail", -(100000 + 10000 + 1000 + 2), 9, 0, 0, 2, 9, 0, 1, 0,
       1, 1, 1, 0},
      {"negative last period: suppressed", 1, -4, 0, 0, 1, 4, 0, 0, 1, 0, 0, 0, 0},
      {"rule steps above the last period", 1, 1000 + 12, 0, 0, 1, 12, 0, 0, 0, 0, 0, 0, 1},
      {"negative last date kept as its value", 1, 2, 20240101, -20240601, 1, 2, 20240601, 0, 0, 0,
       0, 0, 0},
  };
  for (const TalkCase &c : cases) {
    cmo deal;
    cmo_dbginfo &d = *deal.cmo_dbginfop;
    // Set beforehand so that the zero sum below proves the call clears them.
    d.dbg_silent = d.dbg_expr_entry = d.dbg_header = 1;
    cmo_talk_a_lot(&deal, c.first_per, c.last_per, c.first_date, c.last_date);
    EXPECT_EQ(d.dbg_first_per, c.want_first) << c.why;
    EXPECT_EQ(d.dbg_last_per, c.want_last) << c.why;
    EXPECT_EQ(d.dbg_first_date, c.first_date) << c.why;
    EXPECT_EQ(d.dbg_last_date, c.want_last_date) << c.why;
    EXPECT_EQ(d.dbg_cash_detail, c.cash) << c.why;
    EXPECT_EQ(d.dbg_suppressed, c.suppressed) << c.why;
    EXPECT_EQ(d.dbg_rule_display, c.rule_display) << c.why;
    EXPECT_EQ(d.dbg_define_detail, c.define_detail) << c.why;
    EXPECT_EQ(d.dbg_collat_detail, c.collat_detail) << c.why;
    EXPECT_EQ(d.dbg_rule_steps, c.rule_steps) << c.why;
    EXPECT_EQ(d.dbg_enabled, 1) << c.why;
    EXPECT_EQ(d.dbg_silent + d.dbg_expr_entry + d.dbg_header, 0) << c.why;
    // These two values do not depend on the arguments: every case expects the same pair.
    EXPECT_EQ(d.dbg_win2_end, 999) << c.why;
    EXPECT_EQ(d.dbg_sched_end, -1) << c.why;
  }
}

// The steps build on each other: the call that must not reach the children comes first, while
// their settings still hold the defaults.
TEST(TraceSettings, ChildDealsTakeTheSettingsUnlessTheLastDateIsNegative) {
  cmo top, child, grandchild;
  hang_child(&top, &child);
  hang_child(&top, &child); // referenced twice: taken once
  hang_child(&child, &grandchild);

  cmo_talk_a_lot(&top, 1000 + 4, 8, 20240101, -20241231);
  EXPECT_EQ(child.cmo_dbginfop->dbg_enabled, 0);
  EXPECT_EQ(child.cmo_dbginfop->dbg_first_per, 0);

  // With a positive last date the same window goes down through the child to the grandchild. The
  // children get the decoded values: 1004 arrives as period 4 with collateral detail, -8 as period
  // 8 with suppression.
  cmo_talk_a_lot(&top, 1000 + 4, -8, 20240101, 20241231);
  for (const cmo *d : {&child, &grandchild}) {
    const cmo_dbginfo &g = *d->cmo_dbginfop;
    EXPECT_EQ(g.dbg_enabled, 1);
    EXPECT_EQ(g.dbg_first_per, 4);
    EXPECT_EQ(g.dbg_last_per, 8);
    EXPECT_EQ(g.dbg_suppressed, 1);
    EXPECT_EQ(g.dbg_collat_detail, 1);
    EXPECT_EQ(g.dbg_last_date, 20241231);
    EXPECT_EQ(g.dbg_win2_end, 999);
    EXPECT_EQ(g.dbg_sched_end, -1);
  }

  // Keep-enabled leaves the children's enabled switch alone; the window still goes down.
  top.cmo_dbginfop->dbg_enabled = 0;
  // Changed directly on the top deal, so only the propagation call below can carry it down.
  top.cmo_dbginfop->dbg_first_per = 6;
  cmo_propagate_talk_a_lot(&top, 1);
  EXPECT_EQ(grandchild.cmo_dbginfop->dbg_enabled, 1);
  EXPECT_EQ(grandchild.cmo_dbginfop->dbg_first_per, 6);
  // Without keep-enabled the top deal's 0 overwrites the switch that the call before had spared.
  cmo_propagate_talk_a_lot(&top, 0);
  EXPECT_EQ(grandchild.cmo_dbginfop->dbg_enabled, 0);
}

// The message is raised on the deal that lacks the settings, so the first trap sits on the child
// and the second on the top deal.
TEST(TraceSettings, AChildWithoutSettingsStopsThePropagation) {
  cmo top, child;
  hang_child(&top, &child);
  child.cmo_dbginfop.reset();
  TakingTrap trap(&child);
  cmo_talk_a_lot(&top, 1, 2, 0, 0);
  ASSERT_EQ(trap.messages.size(), 1u);
  EXPECT_EQ(trap.messages[0], CMO_MSG_NULL_DBGINFOP);
  top.cmo_dbginfop.reset();
  TakingTrap top_trap(&top);
  cmo_talk_a_lot(&top, 1, 2, 0, 0);
  ASSERT_EQ(top_trap.messages.size(), 1u);
  EXPECT_EQ(top_trap.messages[0], CMO_MSG_NULL_DBGINFOP);
}

} // namespace
