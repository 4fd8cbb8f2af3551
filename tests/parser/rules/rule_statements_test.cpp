// Payment-rule records with arguments: the statements of every rule type with their keywords,
// modifiers, hold lists and argument segments, the refusals of the argument list, and the graded
// checks that need a record's arguments.
#include "parser/rules/rule_records.h"

#include <gtest/gtest.h>

#include <string>

#include "parser/rules/rule_dump.h"
#include "parser/rules/rule_sections.h"
#include "parser/rules/rules_fixture.h"

namespace {

// The records of the rule types with their keywords, modifiers and hold lists (the short dump:
// the segment count in place of the arguments).
TEST(RuleStatements, StatementsModifiersAndSegments) {
  // Each row compares the complete short dump, so an extra modifier, a wrong hold number or a
  // changed list order fails it. The number after the slash counts segments, which are divided by
  // a semicolon or, in CONSTANT_RATIO, by OVER: RATIO_PAY("A"; "B") ends in /2, SEQUENTIAL("A") in
  // /1. An OR is printed on the record it follows, not on the one it introduces.
  struct Case {
    std::string records;
    std::string dump;
    const char *reason;
  } cases[] = {
      {"PAY: SEQUENTIAL(\"A\")", "BLOCK\n  PAY PRINCIPAL SEQUENTIAL /1\n", "PRINCIPAL by default"},
      {"PAY: LOSS SEQUENTIAL(\"A\")", "BLOCK\n  PAY BALANCE SEQUENTIAL LOSS_ORDER=1 /1\n",
       "the LOSS shorthand"},
      {"PAY: YM SEQUENTIAL(\"A\")", "BLOCK\n  PAY PREPAYPENALTY SEQUENTIAL /1\n", "the YM shorthand"},
      {"PAY: INTSHORT COMPOUND SEQUENTIAL(\"A\")",
       "BLOCK\n  PAY INTSHORT_COMPOUND SEQUENTIAL /1\n", "INTSHORT COMPOUND"},
      {"PAY: (V1, V2) PAY(\"A\")", "BLOCK\n  PAY HOLD=1,2 PRINCIPAL SEQUENTIAL /1\n",
       "a hold list of two, and PAY for SEQUENTIAL"},
      {"PAY: (V1): SEQUENTIAL(\"A\")", "BLOCK\n  PAY HOLD=1 PRINCIPAL SEQUENTIAL /1\n",
       "a single hold variable is no calc-variable list"},
      {"PAY: (#HA, #HB) SEQUENTIAL(\"A\")", "BLOCK\n  PAY HOLD=10,11 PRINCIPAL SEQUENTIAL /1\n",
       "#variables are declared; both in the list"},
      {"PAY: INTEREST EXCESS RATIO_PAY(\"A\"; \"B\")", "BLOCK\n  PAY INTEREST EXCESS RATIO /2\n",
       "RATIO_PAY, two segments"},
      {"PAY: REIMBURSE PRO_RATA SEQUENTIAL(\"A\")",
       "BLOCK\n  PAY PRINCIPAL REIMBURSE PRO_RATA SEQUENTIAL /1\n", "kind 9511"},
      {"PAY: GROUP 1 SEQUENTIAL(\"A\")", "BLOCK\n  PAY PRINCIPAL GROUP GROUP=1 SEQUENTIAL /1\n",
       "the GROUP modifier with its group"},
      {"PAY: COUPON(\"A\")", "BLOCK\n  PAY INTEREST COUPON /1\n", "COUPON pays INTEREST"},
      {"PAY: NONSUP_INTSHORT(\"A\")", "BLOCK\n  PAY NSINTSHORT NONSUP_INTSHORT /1\n",
       "NONSUP_INTSHORT pays NSINTSHORT"},
      {"PAY: CONSTANT_RATIO(\"A\" OVER \"B\")", "BLOCK\n  PAY PRINCIPAL CONSTANT_RATIO /2\n",
       "OVER starts a segment in CONSTANT_RATIO"},
      {"PAY: CURRENT CONSTANT_RATIO(\"A\" OVER \"B\")",
       "BLOCK\n  PAY PRINCIPAL CURRENT CONSTANT_RATIO /2\n", "CONSTANT_RATIO by current balances"},
      {"PAY: NOTIONAL_BALANCE SEQUENTIAL(\"A\")",
       "BLOCK NOTIONAL\n  PAY NOTIONAL_BALANCE SEQUENTIAL /1\n", "the block's notional mark"},
      {"ALLOCATE: SEQUENTIAL(\"B\")", "BLOCK\n  PAY PRINCIPAL SEQUENTIAL /1\n", "ALLOCATE is PAY"},
      {"WHEN: IS_THERE(\"A\") AND NOT IS_THERE(\"B\") OR NOT_THERE(\"A\")",
       "BLOCK\n  WHEN IS_THERE /1\n  WHEN NOT IS_THERE OR /1\n  WHEN NOT_THERE /1\n",
       "AND and OR give three records; NOT_THERE is no NOT"},
      {"WHEN: IS_TRUE (V1 > 2)", "BLOCK\n  WHEN IS_TRUE /1\n", "IS_TRUE without parentheses"},
      {"SUBJECT TO: PRINCPMT ENFORCE CEILING(\"A\", 100)",
       "BLOCK\n  SUBJECT ENFORCE CEILING /1\n", "ENFORCE after PRINCPMT replaces it"},
      {"SUBJECT: PRINCPMT CEILING(\"A\", 100)", "BLOCK\n  SUBJECT PRINCPMT CEILING /1\n",
       "PRINCPMT alone"},
      {"SUBJECT TO: CURRENT PROPORTION(1; 2; 3)", "BLOCK\n  SUBJECT CURRENT PROPORTION /3\n",
       "three segments"},
      {"SUBJECT TO: ENFORCE NON_MONTHLY()", "BLOCK\n  SUBJECT ENFORCE NON_MONTHLY /1\n",
       "an empty NON_MONTHLY list"},
      {"FROM: SPREAD(\"A\")\nPAY: SEQUENTIAL(\"B\")",
       "BLOCK\n  FROM SPREAD /1\n  PAY PRINCIPAL SEQUENTIAL /1\n", "lists by statement type"},
      {"PAY: SEQUENTIAL(\"A\")\nCALCULATE: V1 = 2\nWHEN: IS_THERE(\"A\")",
       "BLOCK\n  WHEN IS_THERE /1\n  CALC var=1 = 2\n  PAY PRINCIPAL SEQUENTIAL /1\n",
       "the dump shows the lists in run order"},
  };
  for (const Case &c : cases) {
    // A new deal for each row begins with an empty main holder, so the dump shows the blocks of
    // this row and none from the rows before.
    RuleDeal d;
    // The GROUP 1 row names this group, so it is added before the text is read; the other rows
    // name no group.
    d.add_group(1);
    // The ---- line opens the block that the records go into. rules() returns 0 when no error jump
    // was taken; on a refusal ASSERT leaves the whole test, so the later rows are not run.
    ASSERT_EQ(d.rules("----\n" + c.records + "\n"), 0) << c.reason << ": " << d.msg();
    EXPECT_EQ(dump_paysect(d.main()), c.dump) << c.reason;
  }
}

// The full dump: each record's segments with their arguments. IS_TRUE reads a whole formula
// (an OR after it belongs to the formula), so it stands last.
TEST(RuleStatements, SegmentsHoldTheArgumentsInOrder) {
  RuleDeal d;
  // A semicolon starts a new segment and a comma does not, so "A", HOLD and V3 share segment [0]
  // while "B" opens [1]. HOLD V3 becomes two arguments, a keyword and a variable.
  ASSERT_EQ(d.rules("----\n"
                    "WHEN: IS_THERE(\"B\") OR IS_TRUE (V1 > 2)\n"
                    "SUBJECT TO: ENFORCE PROPORTION(1; 2.5)\n"
                    "PAY: (V2) SEQUENTIAL(\"A\", HOLD V3; \"B\")\n"),
            0)
      << d.msg();
  // The two holds leave different traces: the list (V2) prints HOLD=2 on the PAY record, while the
  // HOLD inside the arguments marks the block; rows above with just a hold list print a bare
  // BLOCK. In PROPORTION the whole number 1 prints as a plain code, but 2.5 is kept as an amount.
  EXPECT_EQ(dump_paysect_args(d.main()),
            "BLOCK HOLD\n"
            "  WHEN IS_THERE OR\n"
            "    [0]\n"
            "      0 name=B\n"
            "  WHEN IS_TRUE\n"
            "    [0]\n"
            "      expr\n"
            "  SUBJECT ENFORCE PROPORTION\n"
            "    [0]\n"
            "      1\n"
            "    [1]\n"
            "      amount amount=2.5\n"
            "  PAY HOLD=2 PRINCIPAL SEQUENTIAL\n"
            "    [0]\n"
            "      0 name=A\n"
            "      kw:HOLD\n"
            "      var:3\n"
            "    [1]\n"
            "      0 name=B\n");
  // An empty NON_MONTHLY list is one empty argument.
  RuleDeal e;
  ASSERT_EQ(e.rules("----\nSUBJECT TO: ASIS NON_MONTHLY()\n"), 0) << e.msg();
  // Empty parentheses still yield segment [0], which is why the short dump gives NON_MONTHLY() as
  // /1 and not /0.
  EXPECT_EQ(dump_paysect_args(e.main()),
            "BLOCK\n  SUBJECT ASIS NON_MONTHLY\n    [0]\n      empty\n");
}

// Some rules leave marks on the deal itself besides their record, and these stay in
// deal.items.rules after the section has been read.
TEST(RuleStatements, DealMarksOfPayRules) {
  RuleDeal d;
  d.add_group(1);
  ASSERT_EQ(d.rules("----\nPAY: SERVFEE(1)\n"), 0) << d.msg();
  EXPECT_EQ(dump_paysect(d.main()), "BLOCK\n  PAY INTEREST SERVFEE /1\n");
  EXPECT_EQ(d.deal.items.rules.servfee, 1);
  // The segments grow the rule interpreter's work vectors to the largest count.
  RuleDeal s;
  // The record with four segments comes before the one with two, so a capacity that followed the
  // last record would end at 2 and fail; the running maximum stays at 4.
  ASSERT_EQ(s.rules("----\nSUBJECT TO: PROPORTION(1; 2; 3; 4)\nSUBJECT TO: PROPORTION(1; 2)\n"), 0)
      << s.msg();
  EXPECT_EQ(s.deal.items.rules.seg_work_cap, 4);
}

TEST(RuleStatements, ArgumentListRefusals) {
  // The loop adds 200 segments and the closing "A" one more, so this list has 201 and is refused.
  std::string many = "PAY: SEQUENTIAL(";
  for (int i = 0; i < 200; ++i) many += "\"A\"; ";
  many += "\"A\")";
  // One segment stands before the loop, which adds 199, so this list has exactly 200, the largest
  // count accepted.
  std::string most = "PAY: SEQUENTIAL(\"A\"";
  for (int i = 1; i < 200; ++i) most += "; \"A\"";
  most += ")";
  // OVER and CURRENT are each tried with two rule types, so their refusal does not hang on
  // SEQUENTIAL alone. In the last row no separator follows "A", so the parser takes the list as
  // finished and misses the closing parenthesis.
  struct Case {
    std::string record;
    const char *message;
  } cases[] = {
      {"PAY: SEQUENTIAL(\"A\" OVER \"B\")", "OVER valid only in CONSTANT_RATIO"},
      {"SUBJECT TO: PROPORTION(1 OVER 2)", "OVER valid only in CONSTANT_RATIO"},
      {"PAY: CURRENT SEQUENTIAL(\"A\")", "pay: CURRENT valid only in CONSTANT_RATIO"},
      {"PAY: CURRENT PRO_RATA(\"A\", \"B\")", "pay: CURRENT valid only in CONSTANT_RATIO"},
      {many, "Too many argument segments"},
      {"PAY: SEQUENTIAL \"A\"", "Expecting: \"(\""},
      {"PAY: SEQUENTIAL(\"A\" \"B\")", "Expecting: \")\""},
  };
  for (const Case &c : cases) {
    RuleDeal d;
    // The label is cut to 60 characters because the record with 201 segments is 1020 characters
    // long and would swamp a failure report.
    expect_refused(d, [&] { return d.rules("----\n" + c.record + "\n"); }, c.message,
                   c.record.substr(0, 60));
  }
  RuleDeal d;
  ASSERT_EQ(d.rules("----\n" + most + "\n"), 0) << "200 segments: " << d.msg();
  EXPECT_EQ(d.block(0)->pb_pay->pr_nsegs, 200);
}

// Each row runs at the check's own level, where it must refuse, and again one level lower, where
// its message must be missing; together the two runs fix the level at which the check starts.
TEST(RuleStatements, GradedChecksOfRecordsWithArguments) {
  struct Case {
    std::string records;
    int32_t level;
    const char *message;
  } cases[] = {
      {"FROM: SPREAD(\"A\")\n----", CMO_ERRCHK_MODERATE, CMO_MSG_FROM_WITHOUT_PAY},
      {"PAY: SEQUENTIAL(\"A\", HOLD V1)\nPAY: SEQUENTIAL(\"B\")", CMO_ERRCHK_MODERATE,
       CMO_MSG_AFTER_PAY_AS_HOLD},
      {"PAY: CONCURRENT(\"A\"; \"B\")", CMO_ERRCHK_EXTENDED, CMO_MSG_CONCURRENT_MODIFIER},
      {"PAYOUT SEQUENTIAL(\"A\")", CMO_ERRCHK_MODERATE, "unknown info after keyword: PAY"},
  };
  for (const Case &c : cases) {
    RuleDeal at(c.level);
    at.deal.settle_date = 20200101; // the CONCURRENT check is for deals settled after 19980430
    expect_refused(at, [&] { return at.rules("----\n" + c.records + "\n"); }, c.message,
                   c.records);
    RuleDeal below(c.level - 1);
    below.deal.settle_date = 20200101;
    // The jump value is ignored on purpose of the comparison below: what counts is that this one
    // message is absent, whatever else the reading may report.
    below.rules("----\n" + c.records + "\n");
    EXPECT_EQ(below.msg().find(c.message), std::string::npos) << c.records << " below its level";
  }
  // An old deal is not held to the CONCURRENT modifier.
  RuleDeal old(CMO_ERRCHK_EXTENDED);
  // This date lies before 19980430, so the same record that is refused for the 2020 deal at this
  // level must not raise the message here.
  old.deal.settle_date = 19970101;
  old.rules("----\nPAY: CONCURRENT(\"A\"; \"B\")\n");
  EXPECT_EQ(old.msg().find(CMO_MSG_CONCURRENT_MODIFIER), std::string::npos) << old.msg();
}

} // namespace
