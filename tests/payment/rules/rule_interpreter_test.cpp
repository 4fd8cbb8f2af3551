// The rule-section interpreter: rules run in list order with their CALCULATE entries, GOTO to a
// later label skips the rules between, RETURN comes back after the last label GOTO,
// END_OF_RULES ends the section (and the default main section still closes), rules of other
// sections are passed over, a failed WHEN skips the GOTO too, and the GOTO errors, the loop cap
// among them.
#include "payment/rules/rule_interpreter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deal/items/symvar_table.h"
#include "parser/rules/rules_fixture.h"

namespace {

// A rule deal whose rules are read from the text.
struct InterpDeal : RuleDeal {
  explicit InterpDeal(const std::string &text) {
    parsed = rules(text);
    deal.rec_file_kind = CMO_PARSED;
    deal.curdate = 20200115;
  }
  int parsed = 0;
  double v(int32_t n) { return cm_symvar_entry(&deal, n)->sv_value; }
  std::vector<double> vs(int32_t n) {
    std::vector<double> out;
    for (int32_t i = 1; i <= n; ++i) out.push_back(v(i));
    return out;
  }
  // Runs the section (init 0 unless asked); 0, or the jump value of an error.
  int run(const char *section = nullptr, int init = 0) {
    return land([&] { pay_block_princ(&deal, init, section, main() ? main()->ps_blocks : nullptr); });
  }
};

TEST(RuleInterpreter, GotoReturnAndEndOfRules) {
  struct Case {
    const char *rules;
    std::vector<double> v1_to_v5;
    const char *reason;
  } cases[] = {
      {"---- START\nCALCULATE: V1 = 1\nGOTO LATER\n----\nCALCULATE: V2 = 2\n"
       "---- LATER\nCALCULATE: V3 = V1 + 2\n",
       {1, 0, 3, 0, 0}, "a GOTO to a later label skips the rules between"},
      {"---- A\nCALCULATE: V1 = 1\nGOTO SUB\n----\nCALCULATE: V2 = V4 + 1\nGOTO END_OF_RULES\n"
       "---- SUB\nCALCULATE: V4 = 10\nGOTO RETURN\n----\nCALCULATE: V5 = 5\n",
       {1, 11, 0, 10, 0}, "RETURN goes to the rule after the GOTO; END_OF_RULES ends the run"},
      {"---- A\nWHEN: IS_BEFORE(19000101)\nCALCULATE: V1 = 1\nGOTO NO_SUCH_LABEL\n"
       "----\nCALCULATE: V2 = 2\n",
       {0, 2, 0, 0, 0}, "a rule whose WHEN fails skips its GOTO"},
      {"---- A\nCALCULATE: V1 = 1\nGOTO LATE_RULE\n----\nCALCULATE: V3 = 3\n"
       "---- SECTION: \"late\"\n---- LATE_RULE\nCALCULATE: V2 = 2\n",
       {1, 0, 0, 0, 0}, "a label of another section is landed on and passed over"},
  };
  for (const Case &c : cases) {
    InterpDeal d(c.rules);
    ASSERT_EQ(d.parsed, 0) << c.reason << ": " << d.msg();
    EXPECT_EQ(d.run(), 0) << c.reason << ": " << d.msg();
    EXPECT_EQ(d.vs(5), c.v1_to_v5) << c.reason;
  }
}

TEST(RuleInterpreter, SectionsSelectTheirRules) {
  InterpDeal d("----\nCALCULATE: V1 = 1\n---- SECTION: \"late\"\nCALCULATE: V2 = 2\n");
  ASSERT_EQ(d.parsed, 0) << d.msg();
  EXPECT_EQ(d.run("LATE"), 0) << d.msg();
  EXPECT_EQ(d.vs(2), (std::vector<double>{0, 2}));
  EXPECT_EQ(d.run(), 0) << d.msg();
  EXPECT_EQ(d.vs(2), (std::vector<double>{1, 2}));
}

TEST(RuleInterpreter, GotoErrors) {
  struct Case {
    const char *rules;
    const char *message;
  } cases[] = {
      {"----\nCALCULATE: V1 = 1\nGOTO RETURN\n", "GOTO RETURN not gone to!"},
      {"----\nCALCULATE: V1 = 1\nGOTO MISSING\n", "GOTO MISSING  label not found"},
  };
  for (const Case &c : cases) {
    InterpDeal d(c.rules);
    ASSERT_EQ(d.parsed, 0) << c.rules << ": " << d.msg();
    EXPECT_NE(d.run(), 0) << c.rules;
    EXPECT_NE(d.msg().find(c.message), std::string::npos) << c.rules << ": " << d.msg();
  }
}

// A backward GOTO that nothing ends stops at the cap, naming its label, instead of looping for
// ever within the period: the rule ran once, then once after every GOTO taken.
TEST(RuleInterpreter, EndlessBackwardGotoStops) {
  InterpDeal d("---- TOP\nCALCULATE: V1 = V1 + 1\nGOTO TOP\n");
  ASSERT_EQ(d.parsed, 0) << d.msg();
  EXPECT_NE(d.run(), 0);
  EXPECT_NE(d.msg().find("GOTO TOP  taken 100000 times in one rule section"), std::string::npos)
      << d.msg();
  EXPECT_EQ(d.v(1), CMO_MAX_SECTION_GOTOS + 1);
}

TEST(RuleInterpreter, MainSectionStartsAndTheDefaultSectionCloses) {
  InterpDeal d("----\nCALCULATE: V1 = 1\nGOTO END_OF_RULES\n----\nCALCULATE: V2 = 2\n");
  ASSERT_EQ(d.parsed, 0) << d.msg();
  cmo_rule_run &run = d.deal.items.rules.run;
  run.cmo_deal_cash = 800;
  run.cmo_bv = 600;
  run.cmo_accrual = 40;
  schedp s = d.add_sched(1, "J", 9100);
  s->sch_triggered = 1;
  s->sch_trigger_kind = PRA_CODE_SLIPPERY;
  run.jump_fired = 1;

  EXPECT_EQ(d.run("LATE", 1), 0) << "a named main section is not closed: " << d.msg();
  EXPECT_NEAR(run.cmo_spread, 200, 1e-9) << "the spread is the cash beyond the bond value";
  EXPECT_EQ(run.cmo_accrual, 0.0);
  EXPECT_EQ(s->sch_triggered, 0) << "SLIPPERY triggers are cleared at the period start";
  EXPECT_EQ(run.eval_context, nullptr);

  EXPECT_EQ(d.run(nullptr, 1), 0) << d.msg();
  EXPECT_EQ(d.vs(2), (std::vector<double>{1, 0})) << "END_OF_RULES ended the rules";
  // The default section is still closed: the 800 of cash nothing paid is the surplus, paid to
  // the first block of the first tranche as interest.
  EXPECT_EQ(d.deal.items.rules.classes.bucket_phase, 3);
  EXPECT_EQ(run.cmo_deal_cash, 0);
  EXPECT_NEAR(d.blk(1)->blk_int_paid, 800, 1e-9);
}

TEST(RuleInterpreter, EmptyListStillStartsThePeriod) {
  RuleDeal d;
  d.deal.items.rules.run.cmo_deal_cash = 50;
  EXPECT_EQ(d.land([&] { pay_block_princ(&d.deal, 1, "LATE", nullptr); }), 0) << d.msg();
  EXPECT_NEAR(d.deal.items.rules.run.cmo_spread, 50, 1e-9);
}

} // namespace
