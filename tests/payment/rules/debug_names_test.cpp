// Debug names and the rule display on the pay-action deal (tranche A of blocks 1 and 2, tranche
// B of block 3): blocks named by their tranche and position as the engine's messages name them
// (unquoted), an IRR's own block by the IRR,
// schedules with SCH, values as strings or by a format, and clause lines as they were written.
#include "payment/rules/debug_names.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/items/irr_records.h"
#include "deal/threads/thread_strings.h"
#include "parser/rules/rule_records.h"
#include "payment/actions/pay_fixture.h"

namespace {

const prp *first_pay(PayDeal &d) { return d.main()->ps_blocks->pb_pay; }

} // namespace

TEST(DebugNames, BlocksAndIrrBlocks) {
  PayDeal d("");
  EXPECT_EQ(dbgname_from_blkp(&d.deal, d.blk(2)), "A#2");
  EXPECT_EQ(dbgname_from_blkp(&d.deal, d.blk(3)), "B") << "the only block of its tranche";
  cmo_irr irr;
  ItemModel::set_name(irr.irr_name, "IRR1");
  d.deal.items.irrs = &irr;
  EXPECT_EQ(dbgname_from_blkp(&d.deal, &irr.irr_blk), "IRR1");
  d.deal.items.irrs = nullptr;
}

// A schedule is SCH and its quoted name, or "Sched# n" without a name; a number outside the
// schedules is the schedule error.
TEST(DebugNames, Schedules) {
  PayDeal d("");
  cmo_sched named, unnamed;
  named.s_no = 1;
  ItemModel::set_name(named.s_name, "PAC1");
  unnamed.s_no = 2;
  named.s_next = &unnamed;
  schedp v[] = {nullptr, &named, &unnamed};
  d.deal.items.schedules = &named;
  d.deal.items.n_schedules = 2;
  d.deal.items.cmo_vschedules = v;
  EXPECT_EQ(dbgname_from_schedno(&d.deal, 1), "SCH\"PAC1\"");
  EXPECT_EQ(dbgname_from_schedno(&d.deal, 2), "Sched# 2");
  std::string none = "x";
  EXPECT_NE(d.land([&] { none = dbgname_from_schedno(&d.deal, 3); }), 0);
  d.deal.items.schedules = nullptr;
  d.deal.items.n_schedules = 0;
  d.deal.items.cmo_vschedules = nullptr;
}

// A string of the expression language prints as its string, any other value by the format.
TEST(DebugNames, Values) {
  PayDeal d("");
  EXPECT_EQ(dbgname_from_exprval(&d.deal, nullptr, 2.5, nullptr), "2.500000");
  EXPECT_EQ(dbgname_from_exprval(&d.deal, nullptr, 2.5, "%.1f"), "2.5");
  const double code = cm_thread_str2val(&d.deal, "HELLO");
  if (code != 0.0) {
    EXPECT_EQ(dbgname_from_exprval(&d.deal, nullptr, code, nullptr), "HELLO");
  }
}

// Clause lines: sections separated by " ;" (" OVER" in CONSTANT_RATIO), a tranche named once
// for all its blocks, the pay-what of a PAY clause, and the line number under the debugger's
// line-number option.
TEST(DebugNames, ClauseLines) {
  struct Case {
    const char *rule;
    bool lines;
    const char *text;
  } cases[] = {
      {"PAY: SEQUENTIAL(\"A#1\" ; \"B\")", false, "      Pay : SEQUENTIAL ( \"A#1\" ; \"B\" )\n"},
      {"PAY: CONSTANT_RATIO(\"A#1\", \"A#2\" OVER \"A#1\", \"A#2\")", false,
       "      Pay : CONSTANT_RATIO ( \"A#1\", \"A#2\" OVER \"A#1\", \"A#2\" )\n"},
      {"PAY: SEQUENTIAL(\"A\", \"B\")", false, "      Pay : SEQUENTIAL ( \"A\", \"B\" )\n"},
      {"PAY: INTEREST PRO_RATA(\"A#1\", \"B\")", false,
       "      Pay : INTEREST PRO_RATA ( \"A#1\", \"B\" )\n"},
      {"PAY: SEQUENTIAL(\"B\")", true, " (   3)     Pay : SEQUENTIAL ( \"B\" )\n"},
  };
  for (const Case &c : cases) {
    PayDeal d(c.rule);
    ASSERT_EQ(d.parsed, 0) << d.msg();
    d.deal.hdr.predefined.dbg_lines = c.lines;
    // The parser gives a tranche-named argument its tranche's number; its expansion into blocks
    // carries it on.
    prap *a = first_pay(d)->pr_segs[0];
    if (std::string(a->pra_trname.text) == "A") a->pra_trno = 1;
    EXPECT_EQ(cm_payrule_text(&d.deal, first_pay(d), pay_list, "    Pay"), c.text) << c.rule;
  }
}
