// The ORIGBAL_REDUCED_TO block keyword on a block of 1000 whose first pay date is 20240125: the
// head entry, the timing words, the checks of each entry and the NEXT-after-schedule fault.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "parser/tranches/block_key_fixture.h"

using ::testing::HasSubstr;

namespace {

// One step of a block's balance schedule in comparable form. The ratio is the balance divided by
// the block's original balance, and the timing is 1 for AFTER_PMT and 0 for BEFORE_PMT.
struct Entry {
  int32_t date;
  double balance;
  double ratio;
  int32_t timing;
};

// Copies the linked list in order, the head entry included; a block without a schedule gives an
// empty vector. The effect date is not copied, so the test for it reads the list itself.
std::vector<Entry> entries(blkp b) {
  std::vector<Entry> out;
  for (pbbrp e = b->blk_pbbr_list; e; e = e->pbbr_next)
    out.push_back({e->pbbr_date, e->pbbr_balance, e->pbbr_ratio, e->pbbr_timing});
  return out;
}

struct ScheduleDeal : KeyDeal {
  // The original balance is set before any text is parsed, because the schedule keyword needs it
  // for the head entry, the ratios and the zero check.
  explicit ScheduleDeal(int32_t level = 0, double origbal = 1000.0) : KeyDeal(level) {
    b->blk_origbal = origbal;
  }
};

// The parser puts a head entry in front of those in the text: the full balance, ratio 1.0, one
// month before NEXT, with the timing of the schedule. NEXT 20240125 with 900 on 20240125 thus
// gives 1000 at 20231225 and then 900 at ratio 0.9.
TEST(OrigbalReducedTo, AcceptedSchedules) {
  struct Case {
    const char *text;
    std::vector<Entry> expected;
    const char *why;
  } cases[] = {
      // The deal-language document's example.
      {"NEXT 20240125 ORIGBAL_REDUCED_TO AFTER_PMT 900 ON 20240125 THEN 800 ON 20240325",
       {{20231225, 1000, 1.0, 1}, {20240125, 900, 0.9, 1}, {20240325, 800, 0.8, 1}},
       "head one month before NEXT; AFTER_PMT may fall on the first pay date"},
      {"NEXT 20240125 ORIGBAL_REDUCED_TO 500 ON 20240225",
       {{20231225, 1000, 1.0, 0}, {20240225, 500, 0.5, 0}},
       "no timing word is BEFORE_PMT"},
      {"NEXT 20240125 ORIGBAL_REDUCED_TO BEFORE_PMT 700 ON 20240225 THEN 700 ON 20240425",
       {{20231225, 1000, 1.0, 0}, {20240225, 700, 0.7, 0}, {20240425, 700, 0.7, 0}},
       "an equal balance is no increase"},
      {"NEXT 20240125 ORIGBAL_REDUCED_TO 0 ON 20240225",
       {{20231225, 1000, 1.0, 0}, {20240225, 0, 0.0, 0}},
       "reduced to zero"},
      {"NEXT 20240125 ORIGBAL_CHANGED_TO AFTER_PMT 900 ON 20240125 THEN 1100 ON 20240225",
       {{20231225, 1000, 1.0, 1}, {20240125, 900, 0.9, 1}, {20240225, 1100, 1.1, 1}},
       "ORIGBAL_CHANGED_TO may raise the balance"},
      {"NEXT 20240131 ORIGBAL_REDUCED_TO 500 ON 20240331",
       {{20231231, 1000, 1.0, 0}, {20240331, 500, 0.5, 0}},
       "a pay day of 31 is not clamped"},
  };
  for (const Case &c : cases) {
    ScheduleDeal d;
    ASSERT_EQ(d.keys(c.text), 0) << c.why << ": " << d.msg();
    const std::vector<Entry> got = entries(d.b);
    // Has to hold before the loop, which indexes both vectors by the size of the first.
    ASSERT_EQ(got.size(), c.expected.size()) << c.why;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].date, c.expected[i].date) << c.why << " entry " << i;
      EXPECT_DOUBLE_EQ(got[i].balance, c.expected[i].balance) << c.why << " entry " << i;
      // The ratio comes from a division, so it is compared within a few units of the last place.
      EXPECT_DOUBLE_EQ(got[i].ratio, c.expected[i].ratio) << c.why << " entry " << i;
      EXPECT_EQ(got[i].timing, c.expected[i].timing) << c.why << " entry " << i;
    }
  }
}

// EFFECT gives an entry a date of its own beside the pay date. It belongs to the entry it follows,
// not to the head.
TEST(OrigbalReducedTo, EffectDate) {
  ScheduleDeal d;
  ASSERT_EQ(d.keys("NEXT 20240125 ORIGBAL_REDUCED_TO 900 ON 20240225 EFFECT 20240210"), 0)
      << d.msg();
  ASSERT_NE(d.b->blk_pbbr_list->pbbr_next, nullptr);
  EXPECT_EQ(d.b->blk_pbbr_list->pbbr_effect_date, 0) << "the head has none";
  EXPECT_EQ(d.b->blk_pbbr_list->pbbr_next->pbbr_effect_date, 20240210);
}

// Without AFTER_PMT the first date has to be later than NEXT; with it, the same day is allowed but
// nothing earlier. Each balance is compared with the entry before it, so 1100 as the first step
// already fails against the head's 1000. ORIGBAL_CHANGED_TO lifts the ban on increases but, unlike
// ORIGBAL_REDUCED_TO, needs its timing word.
TEST(OrigbalReducedTo, RefusedSchedules) {
  struct Case {
    const char *text;
    // Original balance of the block. The row with 0.0004 shows that a tiny balance counts as zero.
    double origbal;
    const char *message;
  } cases[] = {
      {"NEXT 20240125 ORIGBAL_REDUCED_TO 900 ON 20240125", 1000,
       "ORIGBAL_REDUCED_TO paydates must be later than first paydate (20240125)"},
      {"NEXT 20240125 ORIGBAL_REDUCED_TO BEFORE_PMT 900 ON 20240125", 1000,
       "ORIGBAL_REDUCED_TO paydates must be later than first paydate (20240125)"},
      {"NEXT 20240125 ORIGBAL_REDUCED_TO AFTER_PMT 900 ON 20231225", 1000,
       "ORIGBAL_REDUCED_TO paydates must be no earlier than first paydate (20240125)"},
      {"NEXT 20240125 ORIGBAL_REDUCED_TO 900 ON 20240126", 1000,
       "ORIGBAL_REDUCED_TO paydate DD must match pay_dd (25)"},
      {"NEXT 20240125 ORIGBAL_REDUCED_TO 900 ON 20240325 THEN 800 ON 20240325", 1000,
       "ORIGBAL_REDUCED_TO paydates must increase"},
      {"NEXT 20240125 ORIGBAL_REDUCED_TO 900 ON 20240325 THEN 950 ON 20240425", 1000,
       "ORIGBAL_REDUCED_TO balance must decrease"},
      {"NEXT 20240125 ORIGBAL_REDUCED_TO 1100 ON 20240325", 1000,
       "ORIGBAL_REDUCED_TO balance must decrease"},
      {"ORIGBAL_REDUCED_TO 900 ON 20240325", 1000, "NEXT keyword expected before ORIGBAL_REDUCED_TO"},
      {"NEXT 20240125 ORIGBAL_REDUCED_TO 900 ON 20240325", 0.0004,
       "zero ORIGBAL block can't have ORIGBAL_REDUCED_TO"},
      {"NEXT 20240125 ORIGBAL_REDUCED_TO 900 20240325", 1000, "Expecting: \"ON\""},
      {"NEXT 20240125 ORIGBAL_REDUCED_TO AFTER_PMT 900 ON 20240125 NEXT 20240225", 1000,
       "NEXT keyword must be used before ORIGBAL_REDUCED_TO keyword"},
      {"NEXT 20240125 ORIGBAL_CHANGED_TO 900 ON 20240225", 1000, "Not a valid keyword"},
      {"NEXT 20240125 ORIGBAL_CHANGED_TO BEFORE_PMT 900 ON 20240126", 1000,
       "ORIGBAL_CHANGED_TO paydate DD must match pay_dd (25)"},
      {"ORIGBAL_CHANGED_TO AFTER_PMT 900 ON 20240325", 1000,
       "NEXT keyword expected before ORIGBAL_CHANGED_TO"},
  };
  for (const Case &c : cases) {
    ScheduleDeal d(0, c.origbal);
    EXPECT_NE(d.keys(c.text), 0) << c.text;
    EXPECT_THAT(d.msg(), HasSubstr(c.message)) << c.text;
  }
}

// A second schedule for the block is a MODERATE report; passed over, the second replaces the
// first.
TEST(OrigbalReducedTo, SecondScheduleReplacesTheFirst) {
  const char *text = "NEXT 20240125 ORIGBAL_REDUCED_TO 900 ON 20240225 "
                     "ORIGBAL_REDUCED_TO 600 ON 20240325";
  {
    ScheduleDeal d(CMO_ERRCHK_MODERATE);
    EXPECT_NE(d.keys(text), 0);
    EXPECT_THAT(d.msg(), HasSubstr("For deal TESTDEAL block A1 ORIGBAL_REDUCED_TO/"
                                   "ORIGBAL_CHANGED_TO already defined"));
  }
  ScheduleDeal d(CMO_ERRCHK_MODERATE - 1);
  ASSERT_EQ(d.keys(text), 0) << d.msg();
  const std::vector<Entry> got = entries(d.b);
  // The head plus one step. Had the second schedule been appended to the first, there would be
  // more entries.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].date, 20240325);
  EXPECT_DOUBLE_EQ(got[1].balance, 600);
}

// Two blocks of 1000 in tranche A1, each with its own schedule text ("" none), then the shared
// schedule check.
struct TwoBlockDeal : ScheduleDeal {
  blkp first = nullptr, second = nullptr;
  TwoBlockDeal() {
    // schedule() points b at the block it fills, so the fixture's own block is remembered here.
    first = b;
    second = cmo_append_block(&deal);
    second->blk_no = 2;
    second->blk_origbal = 1000.0;
    second->blk_trp = t;
    made_blocks = deal.items.cmo_blkp_list;
    // The tranche reaches its blocks through links, so the second block needs its own link behind
    // the first one, and t_nblocks has to agree with the chain.
    trblk &l = links.emplace_back();
    l.blk_no = 2;
    l.blk = second;
    t->t_blocks->next = &l;
    t->t_nblocks = 2;
  }
  // keys() parses into b, so b is switched to the wanted block first and stays there afterwards.
  // NEXT is put in front because a schedule is refused without it. A failing ASSERT_EQ leaves this
  // helper but does not stop the calling test.
  void schedule(blkp on, const std::string &text) {
    b = on;
    ASSERT_EQ(keys("NEXT 20240125 " + text), 0) << msg();
  }
  // Call it after the schedules have been parsed, since it compares what they left on the blocks.
  // The result is nonzero when the check reports an error.
  int validate() {
    return land([&] { cm_validate_tr_pb_pbbr_list(&deal, t); });
  }
};

// Schedules are compared by reduction rate, not by balance: the difference in ratio times the 2000
// of both blocks is held against 0.01. For 500 and 510 that is 0.01 x 2000 = 20, a difference; for
// 500 and 500.0001 it is 0.0002, which passes.
TEST(OrigbalReducedTo, SharedScheduleCheck) {
  struct Case {
    const char *first, *second;
    // Expected t_pbbr_kind: 0 when no block has a schedule, 1 when the schedules agree, 2 when
    // they differ.
    int8_t kind;
    const char *message; // "" none
    const char *why;
  } cases[] = {
      {"", "", 0, "", "no schedules agree"},
      {"ORIGBAL_REDUCED_TO 500 ON 20240225", "ORIGBAL_REDUCED_TO 500 ON 20240225", 1, "",
       "the same schedule"},
      {"ORIGBAL_REDUCED_TO 500 ON 20240225", "ORIGBAL_REDUCED_TO 500.0001 ON 20240225", 1, "",
       "0.0000001 x 2000 is below 0.01"},
      {"ORIGBAL_REDUCED_TO 500 ON 20240225", "ORIGBAL_REDUCED_TO 510 ON 20240225", 2,
       "For deal TESTDEAL tranche A1, 2th block has different ORIGBAL_REDUCED_TO reduction rates "
       "from first block",
       "0.01 x 2000 is 20"},
      {"ORIGBAL_REDUCED_TO 500 ON 20240225", "ORIGBAL_REDUCED_TO 500 ON 20240325", 2,
       "For deal TESTDEAL tranche A1, 2th block has different ORIGBAL_REDUCED_TO paydates from "
       "first block",
       "another date"},
      {"ORIGBAL_REDUCED_TO 500 ON 20240225", "ORIGBAL_REDUCED_TO 500 ON 20240225 THEN 400 ON "
                                             "20240325",
       2,
       "For deal TESTDEAL tranche A1, 2th block has different ORIGBAL_REDUCED_TO structure as "
       "first block",
       "a longer schedule"},
      {"", "ORIGBAL_REDUCED_TO 500 ON 20240225", 2,
       "For deal TESTDEAL tranche A1, 2th block has different ORIGBAL_REDUCED_TO structure as "
       "first block",
       "only the second block has one"},
      {"ORIGBAL_REDUCED_TO 500 ON 20240225", "", 2,
       "For deal TESTDEAL tranche A1, 2th block has different ORIGBAL_REDUCED_TO structure as "
       "first block",
       "only the first block has one"},
  };
  for (const Case &c : cases) {
    const int8_t kinds[] = {CMO_TK_ORDINARY, 2}; // an ordinary and a component pseudo tranche
    for (int8_t kind : kinds) {
      TwoBlockDeal d;
      // An empty text is not parsed at all, so that block keeps no schedule.
      if (*c.first) d.schedule(d.first, c.first);
      if (*c.second) d.schedule(d.second, c.second);
      // Set after the parsing, so that the tranche kind under test bears on the check alone.
      d.t->t_kind = kind;
      const int jump = d.validate();
      // Holds after a jump too: the kind is already stored when the difference is reported.
      EXPECT_EQ(d.t->t_pbbr_kind, c.kind) << c.why;
      // Only an ordinary tranche turns a difference into an error. The component pseudo tranche
      // gets kind 2 and no report.
      if (*c.message && kind == CMO_TK_ORDINARY) {
        EXPECT_NE(jump, 0) << c.why;
        EXPECT_THAT(d.msg(), HasSubstr(c.message)) << c.why;
      } else {
        EXPECT_EQ(jump, 0) << c.why << " (tranche kind " << int(kind) << "): " << d.msg();
      }
    }
  }
}

// A pseudo tranche of type COMBO may hold blocks with different schedules. The rates 0.5 and none
// would be an error in an ordinary tranche; here just the kind 2 records them.
TEST(OrigbalReducedTo, ComboPseudoToleratesDifferingSchedules) {
  TwoBlockDeal d;
  d.schedule(d.first, "ORIGBAL_REDUCED_TO 500 ON 20240225");
  d.t->t_kind = CMO_TK_PSEUDO;
  char combo[] = "COMBO";
  d.t->t_type = combo;
  EXPECT_EQ(d.validate(), 0) << d.msg();
  EXPECT_EQ(d.t->t_pbbr_kind, 2);
  // The array is declared after d and is gone before d is destroyed, so the pointer is cleared to
  // keep the tranche from holding a dead address during teardown.
  d.t->t_type = nullptr;
}

} // namespace
