// Payment-rule records: the CALCULATE, SET, PRINT, GOTO and LABEL forms and the refusals of the
// rule-record parser with their messages (the records with arguments: rule_statements_test).
#include "parser/rules/rule_records.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/items/symvar_table.h"
#include "parser/rules/rule_dump.h"
#include "parser/rules/rule_sections.h"
#include "parser/rules/rules_fixture.h"

namespace {

// Records that read no arguments, as the dump shows them (one block each).
TEST(RuleRecords, FormsWithoutArguments) {
  struct Case {
    std::string record;
    std::string dump;
    const char *reason;
  } cases[] = {
      {"PRINT: F9.4 V1", "BLOCK\n  PRINT 9.4 V1\n", "width 9, 4 decimals"},
      {"PRINT: %9.4 V1", "BLOCK\n  PRINT 9.4% V1\n", "the percent form"},
      {"PRINT: F12 V1", "BLOCK\n  PRINT 12.0 V1\n", "no point: no decimals"},
      {"PRINT: V1+1", "BLOCK\n  PRINT 15.2 V1+1\n", "without a format: 15 and 2"},
      {"PRINT: F30.9 V1", "BLOCK\n  PRINT 30.9 V1\n", "the widest field"},
      {"CALCULATE: V3 = V1 + 1", "BLOCK\n  CALC var=3 = V1+1\n", "a built-in variable"},
      {"CALCULATE V3 V1 * 2", "BLOCK\n  CALC var=3 = V1*2\n", "colon and '=' are optional"},
      {"CALCULATE: #ACC = 5", "BLOCK\n  CALC var=10 = 5\n", "a #variable is declared"},
      {"CALCULATE: D", "BLOCK\n  CALC D\n", "the D form reads nothing more"},
      {"SET: V2 := V1", "BLOCK\n  SET V2:=V1\n", "an assignment"},
      {"GOTO RESPECT_SCHEDULE TARGET", "BLOCK GOTO=TARGET\n", "RESPECT_SCHED with its word"},
      {"GOTO: LAST", "BLOCK GOTO=LAST\n", "the colon is optional"},
      {"LABEL: ACTION(NO_RECORD)", "BLOCK FROM=\"\" TO=\"\"\n", "empty FROM and TO texts"},
      {"LABEL: ACTION( FROM \"Reserve\", TO \"Notes\", WHAT \"Int\", AS \"Paid\")",
       "BLOCK FROM=\"Reserve\" TO=\"Notes\" WHAT=\"Int\" AS=\"Paid\"\n", "all four, as written"},
      {"LABEL: ACTION(TO \"x\")", "BLOCK TO=\"x\"\n", "each text is optional"},
      {"LABEL: ACTION(WHAT \"w\", AS \"a\")", "BLOCK WHAT=\"w\" AS=\"a\"\n", "from WHAT on"},
  };
  for (const Case &c : cases) {
    RuleDeal d;
    ASSERT_EQ(d.rules("----\n" + c.record + "\n"), 0) << c.reason << ": " << d.msg();
    EXPECT_EQ(dump_paysect(d.main()), c.dump) << c.reason;
  }
}

TEST(RuleRecords, VariablesSetByRulesAreMarked) {
  RuleDeal d;
  ASSERT_EQ(d.rules("----\nCALCULATE: #ACC = 5\nCALCULATE: V4 = 1\n"), 0) << d.msg();
  for (int32_t slot : {10, 4}) {
    symvar *v = cm_symvar_entry(&d.deal, slot);
    ASSERT_NE(v, nullptr) << slot;
    EXPECT_EQ(v->sv_payrule_mark, 2) << slot;
  }
  EXPECT_EQ(cm_symvar_entry(&d.deal, 10)->sv_name, "#ACC");
}

TEST(RuleRecords, SecondGotoReplacesTheFirst) {
  RuleDeal d;
  ASSERT_EQ(d.rules("----\nGOTO FIRST\nGOTO SECOND\n"), 0) << d.msg();
  EXPECT_EQ(dump_paysect(d.main()), "BLOCK GOTO=SECOND\n");
}

// The fatal refusals of the rule-record parser, whatever the level.
TEST(RuleRecords, Refusals) {
  const std::string long_label(80, 'G');
  struct Case {
    std::string records;
    const char *message;
  } cases[] = {
      {"PRINT: F31.0 V1", CMO_MSG_PRINT_FORMAT},
      {"PRINT: F0.0 V1", CMO_MSG_PRINT_FORMAT},
      {"PRINT: %5.6 V1", CMO_MSG_PRINT_FORMAT},
      {"RECEIVE: X", "RECEIVE: rule no longer used"},
      {"SET: V1 := 2\nFROM: CASH_ACCOUNT(1)", "CALCULATE must not precede a FROM"},
      {"PRINT: V1\nFROM: CASH_ACCOUNT(1)", "CALCULATE must not precede a FROM"},
      {"CALCULATE: V1 = 1, 2", "Extra info after CALCULATE vx = expr"},
      {"SET: V1 := 1, 2", "Extra info after SET: SYMBOL := expr"},
      {"PAY: (V0) SEQUENTIAL(\"A\")", "V0 not allowed to hold amount paid"},
      {"PAY: (V1 SEQUENTIAL(\"A\")", "Expecting: \")\""},
      {"PAY: WRITEDOWN SEQUENTIAL(\"A\")",
       "pay:WRITEDOWN/WRITEUP/LOSS_INTEREST can only be used in Whole Loan deals"},
      {"PAY: LOSS_INTEREST PRO_RATA(\"A\")",
       "pay:WRITEDOWN/WRITEUP/LOSS_INTEREST can only be used in Whole Loan deals"},
      {"LABEL: ACTION()", "label: ACTION must be in the order of FROM,TO,WHAT,AS"},
      {"LABEL: ACTION(TO \"b\", FROM \"a\")", "label: ACTION must be in the order of FROM,TO,WHAT,AS"},
      {"LABEL: ACTION(AS \"a\", WHAT \"w\")", "Expecting: \")\""},
      {"LABEL: (NO_RECORD)", "Expecting: \"ACTION\""},
      {"GOTO " + long_label, "identifier is too long (max length=79)"},
      {"WHEN: IS_NOWHERE(1)", "Not a valid keyword"},
  };
  for (const Case &c : cases) {
    RuleDeal d;
    expect_refused(d, [&] { return d.rules("----\n" + c.records + "\n"); }, c.message, c.records);
  }
}

// A CLASS pay part paying INTEREST makes the rules pay the bonds' interest: the interest step
// leaves it due for them. Class pay parts of other pay-whats, and interest paid to blocks, do not.
// A COUPON pay part marks the deal as one whose rules pay some block's coupon (each period then
// starts with no block marked as paid by COUPON).
TEST(RuleRecords, ClassInterestPaysTheBondsInterestByRules) {
  struct Case {
    const char *rule;
    uint8_t by_rules;
    uint8_t coupons;
  } cases[] = {
      {"PAY: CLASS INTEREST SEQUENTIAL ( \"K1\" )", 1, 0},
      {"PAY: CLASS PRINCIPAL SEQUENTIAL ( \"K1\" )", 0, 0},
      {"PAY: INTEREST SEQUENTIAL ( \"A\" )", 0, 0},
      {"PAY: COUPON ( \"A\" )", 0, 1},
      {"PAY: AS_INTEREST ( \"A\" )", 0, 0},
  };
  for (const Case &c : cases) {
    RuleDeal d;
    d.add_class("K1", {1, 2});
    ASSERT_EQ(d.rules(c.rule), 0) << c.rule << ": " << d.msg();
    EXPECT_EQ(d.deal.intstep.pay_optimal_int, c.by_rules) << c.rule;
    EXPECT_EQ(d.deal.intstep.cmo_rules_pay_interest, c.by_rules) << c.rule;
    EXPECT_EQ(d.deal.items.rules.class_interest, c.by_rules) << c.rule;
    EXPECT_EQ(d.deal.items.rules.classes.int_by_rules, c.coupons) << c.rule;
  }
}

TEST(RuleRecords, AnUnknownRuleTypeIsRefused) {
  RuleDeal d;
  paysect h{};
  d.set("X");
  uint8_t carry = 0;
  EXPECT_NE(d.land([&] { pars_rule(&d.deal, &h, CMO_RS_END, nullptr, 0, CMO_BS_START, "", &carry); }),
            0);
  EXPECT_NE(d.msg().find(CMO_MSG_ILLEGAL_PARS_RULE), std::string::npos) << d.msg();
  cm_free_payrule(&d.deal, h.ps_blocks);
}

} // namespace
