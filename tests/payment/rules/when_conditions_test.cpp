// WHEN conditions: the clause tests on dates, months, block balances and expressions, the
// left-to-right reading of AND, OR and NOT with its short cuts, the JUMP comparison and its
// STICKY and SLIPPERY triggers, INDEX triggers, and the errors with their deal-file lines.
#include "payment/rules/when_conditions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "deal/record/deal_vectors.h"
#include "deal/record/index_registry.h"
#include "parser/rules/rules_fixture.h"
#include "support/taking_trap.h"

namespace {

// A rule deal whose first rule block is read from `text`; the WHEN list is run at `curdate`.
struct WhenDeal : RuleDeal {
  explicit WhenDeal(const std::string &text) {
    // Must come before rules(), which writes its marks into this table.
    cm_alloc_cmo_vindex_info(&deal); // rules mark the rate indexes they name
    parsed = rules(text);
    deal.rec_file_kind = CMO_PARSED;
  }
  // This body runs before the RuleDeal part is destroyed, so the deal and its tranches still exist
  // while their memory is released.
  ~WhenDeal() {
    // An INDEX rule makes the tranches depend on its index.
    for (auto &t : tranches) cmo_release(&deal, t.t_idx_deps);
    cm_free_cmo_vindex_info(&deal);
  }
  int parsed = 0;
  // Null when there is no rule block or the rule has no WHEN list; cmo_when reads a null list as a
  // rule that runs.
  const prp *when() { return block(0) ? block(0)->pb_when : nullptr; }
  // The WHEN decision at the date; -1 when an error stopped it.
  int run(int32_t curdate) {
    deal.curdate = curdate;
    int32_t r = -1;
    // Starting r at -1 is not enough to report a stop, so the result of land() decides. Triggers
    // and dates set on the deal stay between calls, which lets one test run the same list several
    // times.
    if (land([&] { r = cmo_when(&deal, when()); }) != 0) return -1;
    return r;
  }
};

// Dates are numbers of the form yyyymmdd. A day in the middle of the month keeps D - 1 and D + 1
// valid dates, 20200114 and 20200116.
constexpr int32_t D = 20200115;

TEST(WhenConditions, DatesMonthsBalancesAndExpressions) {
  struct Case {
    const char *when;
    // IS_MONTH looks at the middle digits, so 20201225 counts as month 12 whatever its year and
    // day.
    int32_t curdate;
    double bal1; // block 1's balance (block 2 has none)
    int expect;
    const char *reason;
  } cases[] = {
      {"IS_AFTER(20200115)", D, 0, 1, "IS_AFTER holds on the date itself"},
      {"IS_AFTER(20200115)", D - 1, 0, 0, "and not the day before"},
      {"ON_OR_AFTER(20200115)", D, 0, 1, "ON_OR_AFTER is the same test"},
      {"IS_BEFORE(20200115)", D, 0, 0, "IS_BEFORE does not hold on the date"},
      {"IS_BEFORE(20200115)", D - 1, 0, 1, "but the day before"},
      {"ON_OR_BEFORE(20200115)", D, 0, 1, "ON_OR_BEFORE holds on the date"},
      {"ON_OR_BEFORE(20200115)", D + 1, 0, 0, "and not after it"},
      {"DATE(EQ 20200115)", D, 0, 1, "DATE equal"},
      {"DATE(NE 20200115)", D, 0, 0, "DATE not equal"},
      {"DATE(GT 20200115)", D + 1, 0, 1, "DATE greater"},
      {"DATE(LE 20200115)", D + 1, 0, 0, "DATE less or equal"},
      {"DATE(LT CROSSOVER)", D, 0, 1, "no crossover yet: the date is 99999999"},
      {"IS_MONTH(3, 6, 9, 12)", 20200325, 0, 1, "a listed month"},
      {"IS_MONTH(3, 6, 9, 12)", 20201225, 0, 1, "December"},
      {"IS_MONTH(3, 6, 9, 12)", 20200425, 0, 0, "April is not listed"},
      {"IS_THERE(BLK 1)", D, 0.0004, 0, "a balance below 0.0005 is no balance"},
      {"IS_THERE(BLK 1)", D, 0.0005, 1, "0.0005 is a balance"},
      {"IS_THERE(BLK 2, BLK 1)", D, 10, 1, "some listed block has a balance"},
      {"NOT_THERE(BLK 1)", D, 0.0004, 1, "NOT_THERE negates IS_THERE"},
      {"NOT_THERE(BLK 1)", D, 10, 0, "a block with a balance is there"},
      {"IS_TRUE (0.00001 + V1)", D, 0, 0, "0.00001 is not true"},
      {"IS_TRUE (0.00002 + V1)", D, 0, 1, "0.00002 is"},
  };
  for (const Case &c : cases) {
    // Each case gets a fresh deal, so no balance or trigger carries over. V1 is given no value,
    // and the IS_TRUE cases count on it adding 0.
    WhenDeal d(std::string("WHEN: ") + c.when);
    ASSERT_EQ(d.parsed, 0) << c.reason << ": " << d.msg();
    d.blk(1)->blk_curbal = c.bal1;
    EXPECT_EQ(d.run(c.curdate), c.expect) << c.reason;
  }
}

TEST(WhenConditions, BalanceThatIsNotANumberCountsAsThere) {
  WhenDeal d("WHEN: IS_THERE(BLK 1)");
  // Comparisons with NaN are false, so a test for a balance of at least 0.0005 would answer 0
  // here. The expected 1 holds only when the block is ruled out by being below 0.0005.
  d.blk(1)->blk_curbal = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(d.run(D), 1);
}

TEST(WhenConditions, RuleWithoutClausesRuns) {
  RuleDeal d;
  EXPECT_EQ(cmo_when(&d.deal, nullptr), 1);
}

TEST(WhenConditions, FirstPrincipalPaymentDateAndCrossover) {
  // GE holds on the date itself, so the answer turns from 0 to 1 when the block's first principal
  // date becomes D.
  WhenDeal d("WHEN: DATE(GE PRINCPMT BLK 2)");
  d.blk(2)->blk_princpmt_date = 99999999; // as the rule check marks a block a PRINCPMT test reads
  EXPECT_EQ(d.run(D), 0) << "no principal paid yet: 99999999";
  d.blk(2)->blk_princpmt_date = D;
  EXPECT_EQ(d.run(D), 1);
  WhenDeal x("WHEN: DATE(GE CROSSOVER)");
  // The crossover date is read from the run state when the clause is tested, so it can be set
  // after parsing. D - 1 is the last day on which the test fails.
  x.deal.items.rules.run.crossover_date = D;
  EXPECT_EQ(x.run(D), 1);
  EXPECT_EQ(x.run(D - 1), 0);
}

// The chain is read from left to right and stops at the first clause that decides; block 9 does
// not exist, so a clause naming it stops the run when it is looked at.
TEST(WhenConditions, AndOrNotShortCuts) {
  struct Case {
    // A NOT in front of A OR B settles the answer whichever way A falls: A true gives 0, A false
    // gives 1, and B is not read in either case. Before AND, only a true A ends the chain.
    const char *when;
    int expect;
    const char *reason;
  } cases[] = {
      {"IS_BEFORE(20200101) OR IS_AFTER(20200101)", 1, "A OR B: A false, B true"},
      {"IS_BEFORE(20200101) OR IS_BEFORE(20200102)", 0, "A OR B: both false"},
      {"IS_AFTER(20200101) OR IS_THERE(BLK 9)", 1, "A OR B: A true decides, B not looked at"},
      {"IS_BEFORE(20200101) AND IS_THERE(BLK 9)", 0, "A AND B: A false, B not looked at"},
      {"IS_AFTER(20200101) AND IS_AFTER(20200102)", 1, "A AND B: both true"},
      {"IS_AFTER(20200101) AND IS_BEFORE(20200102)", 0, "A AND B: B false"},
      {"NOT IS_AFTER(20200101) OR IS_THERE(BLK 9)", 0, "NOT A OR B: A true, false at once"},
      {"NOT IS_BEFORE(20200101) OR IS_THERE(BLK 9)", 1, "NOT A OR B: A false, true at once"},
      {"NOT IS_BEFORE(20200101) AND IS_AFTER(20200102)", 1, "NOT A AND B: goes on to B"},
      {"NOT IS_AFTER(20200101) AND IS_THERE(BLK 9)", 0, "NOT A AND B: A true, false at once"},
      {"IS_BEFORE(20200101) OR IS_AFTER(20200101) AND IS_BEFORE(20200102)", 0,
       "no precedence: (A OR B) AND C, read left to right"},
  };
  for (const Case &c : cases) {
    WhenDeal d(std::string("WHEN: ") + c.when);
    ASSERT_EQ(d.parsed, 0) << c.reason << ": " << d.msg();
    // The date lies after both 1 and 2 January, so every IS_AFTER clause here is true and every
    // IS_BEFORE clause false. Looking at block 9 would give -1, which no case expects, so a match
    // also proves that the clause was not reached.
    EXPECT_EQ(d.run(20200110), c.expect) << c.reason << ": " << d.msg();
  }
}

// Reference values: a BALANCE schedule of 1,000,000 under the relative tolerance of 1e-6.
TEST(WhenConditions, JumpComparisonTolerance) {
  // The tolerance widens equality to a band around the schedule, 1,000,000 x 1e-6 = 1 on each
  // side. LT and GE share the lower edge, LE and GT the upper one, so 999,999.5 is not less but is
  // greater or equal. Comparators outside the four known codes answer -1.
  struct Case {
    int32_t comparator;
    double actual;
    double scheduled;
    int32_t expect;
  } cases[] = {
      {CMO_CMP_LT, 999999.5, 1e6, 0}, // the tolerance makes the limit 999,999
      {CMO_CMP_LT, 999998.0, 1e6, 1},
      {CMO_CMP_LE, 1000000.5, 1e6, 1}, // below 1,000,001
      {CMO_CMP_LE, 1000001.0, 1e6, 0},
      {CMO_CMP_GT, 1000000.5, 1e6, 0}, // above 1,000,001
      {CMO_CMP_GT, 1000002.0, 1e6, 1},
      {CMO_CMP_GE, 999999.5, 1e6, 1},  // above 999,999
      {CMO_CMP_GE, 999999.0, 1e6, 0},
      {4, 1.0, 1.0, -1},
      {-1, 1.0, 1.0, -1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(cm_jump_compare(c.comparator, c.actual, c.scheduled), c.expect)
        << c.comparator << " " << c.actual;
}

TEST(WhenConditions, StickyJumpStaysTrueSlipperyAsksAgain) {
  WhenDeal d("WHEN: JUMP_LT(SCH 1, STICKY)");
  ASSERT_EQ(d.parsed, 0) << d.msg();
  schedp s = d.add_sched(1, "J", 9100);
  // The trigger is set by hand and the schedule is given no values, so any attempt to read it must
  // fail.
  s->sch_triggered = 1;
  EXPECT_EQ(d.run(D), 1) << "a triggered STICKY test holds without a look-up";

  WhenDeal slippery("WHEN: JUMP_LT(SCH 1, SLIPPERY)");
  ASSERT_EQ(slippery.parsed, 0) << slippery.msg();
  slippery.add_sched(1, "J", 9100)->sch_triggered = 1;
  // The state is the same as in the STICKY case; only the keyword differs, so the error proves
  // that the earlier trigger was not relied on.
  EXPECT_EQ(slippery.run(D), -1) << "a SLIPPERY test reads its schedule again";
  EXPECT_NE(slippery.msg().find("Schedule \"J\" value used before defined"), std::string::npos)
      << slippery.msg();
}

TEST(WhenConditions, JumpTriggeredAndTheSlipperyReset) {
  WhenDeal d("WHEN: JUMP_TRIGGERED(SCH 2)");
  schedp a = d.add_sched(1, "SLIP", 9100);
  schedp b = d.add_sched(2, "STICK", 9100);
  a->sch_triggered = 1;
  // The reset tells the triggers apart by this kind, so both schedules need it set.
  a->sch_trigger_kind = PRA_CODE_SLIPPERY;
  b->sch_triggered = 1;
  b->sch_trigger_kind = PRA_CODE_STICKY;
  // JUMP_TRIGGERED only asks for the mark of schedule 2; no schedule value is needed.
  EXPECT_EQ(d.run(D), 1);

  cm_reset_slippery_jumps(&d.deal);
  EXPECT_EQ(a->sch_triggered, 1) << "nothing fired since the last section: nothing cleared";
  // The reset does its work only while this is set and clears it afterwards, so a second call
  // without a new trigger changes nothing.
  d.deal.items.rules.run.jump_fired = 1;
  cm_reset_slippery_jumps(&d.deal);
  EXPECT_EQ(a->sch_triggered, 0);
  EXPECT_EQ(b->sch_triggered, 1) << "STICKY triggers stay";
  EXPECT_EQ(d.deal.items.rules.run.jump_fired, 0);
  // Schedule 2 kept its mark through the reset, so the rule still runs.
  EXPECT_EQ(d.run(D), 1);
}

TEST(WhenConditions, IndexTriggers) {
  WhenDeal d("WHEN: INDEX(1MO_LIBOR, GT, 5.0, STICKY, 20200101)");
  ASSERT_EQ(d.parsed, 0) << d.msg();
  // In this mode the clause compares the current date with its own date, 20200101, and needs no
  // index value. It holds from that day on and fails on 20191231.
  d.deal.items.rules.run.when_date_mode = 1;
  EXPECT_EQ(d.run(20200101), 1) << "in date mode the trigger date decides";
  EXPECT_EQ(d.run(20191231), 0);

  d.deal.items.rules.run.when_date_mode = 0;
  // The clause's first segment carries the code of the index it names, which leads to the entry
  // holding its trigger mark.
  const prap *index = d.when()->pr_segs[0];
  cmo_vindex_info *ix = cm_get_cmip(&d.deal, index->pra_code);
  ASSERT_NE(ix, nullptr);
  ix->ix_when_triggered = 1;
  // The date is before the clause's trigger date, so the 1 can only come from the mark.
  EXPECT_EQ(d.run(20191231), 1) << "a triggered STICKY index test holds without a value";
  ix->ix_when_triggered = 0;
  // Without the mark the answer depends on the index's value, and asking for it ends in an error.
  EXPECT_EQ(d.run(20191231), -1);
  EXPECT_NE(d.msg().find("cm_get_index_val2 is not supported yet"),
            std::string::npos)
      << d.msg();
}

TEST(WhenConditions, ErrorsNameTheirLine) {
  struct Case {
    const char *rules;
    const char *message;
  } cases[] = {
      {"WHEN: TEST_WHEN(1)", "Illegal CMO_WHEN"},
      {"WHEN: DATE(7, 20200101)", "Bad DATE boolean, TESTDEAL.CDI line# 2"},
      {"WHEN: IS_THERE(BLK 9)", "Bad block# 9"},
      {"WHEN: JUMP_TRIGGERED(SCH 3)", "Bad schedule # 3."},
  };
  for (const Case &c : cases) {
    WhenDeal d(c.rules);
    // All four clauses get through the parser, even the comparator 7, so each error arises when
    // the clause is tested.
    ASSERT_EQ(d.parsed, 0) << c.rules << ": " << d.msg();
    EXPECT_EQ(d.run(D), -1) << c.rules;
    EXPECT_NE(d.msg().find(c.message), std::string::npos) << c.rules << ": " << d.msg();
  }
}

// With the errors taken by a trap the tests come back and answer 0.
TEST(WhenConditions, TakenErrorsAnswerFalse) {
  for (const char *rules : {"WHEN: TEST_WHEN(1)", "WHEN: DATE(7, 20200101)",
                            "WHEN: IS_THERE(BLK 9)", "WHEN: JUMP_TRIGGERED(SCH 3)"}) {
    WhenDeal d(rules);
    ASSERT_EQ(d.parsed, 0) << rules;
    // Declared after the deal, the trap is destroyed before it, so the deal it points to outlives
    // it. It is set up only after the parse check, so parsing runs without it.
    TakingTrap trap(&d.deal);
    // A taken error lets cmo_when return normally, so land() gives 0 and run() passes on the
    // answer 0 rather than -1.
    EXPECT_EQ(d.run(D), 0) << rules;
    // A plain false answer would also be 0; the recorded message shows that the error did occur.
    EXPECT_FALSE(trap.messages.empty()) << rules;
  }
}

} // namespace
