// The source class of a payment rule that names none, and the climb from a dummy class.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "deal/items/item_model.h"
#include "deal/items/rule_record_builder.h"
#include "parser/rules/rule_records.h"
#include "payment/support/pay_rule_class.h"
#include "support/taking_trap.h"

namespace {

// Blocks 1 and 2 in class SEN, block 3 in SUB, block 4 in no class; SEN and SUB under ROOT,
// the deal's root class. Rule records are built by hand, one segment per list of codes.
struct RuleDeal : ItemModel, RuleRecordBuilder {
  classp sen, sub, root;

  // The level goes to ItemModel unchanged. It matters to the explicit-source check in the last
  // test, which reports at level 1 and stays silent at 0.
  explicit RuleDeal(int32_t level = 0) : ItemModel("", level) {
    deal.deal_name = "RULES";
    // The last arguments of the three calls, 2 + 1 + 1, add up to the 4 blocks built below; keep
    // the two in step.
    add_tranche(1, "A", 2);
    add_tranche(2, "B", 1);
    add_tranche(3, "R", 1);
    build_vblocks(4);
    deal.items.cmo_nblocks = 4;
    sen = add_class("SEN", {1, 2});
    sub = add_class("SUB", {3});
    // SEN and SUB must exist before ROOT, which takes their pointers as its children. ROOT lists
    // no blocks of its own.
    root = add_class("ROOT", {}, {sen, sub});
    // The writedown and notional rows depend on this pointer: they pay block 3, which is in SUB,
    // yet expect ROOT.
    deal.items.cmo_root_classp = root;
  }
  // The line number only matters to tests that check a message, so they pass their own (27, 41)
  // and look for it in the text.
  prp *pay(int32_t type, const Segments &codes, int32_t lineno = 12) {
    return record(type, codes, lineno);
  }
};

// A keyword code as it stands in a record among block numbers; the search for a class has to step
// over it.
constexpr int32_t kThen = PRA_CODE_ARGKEY_FIRST + ARGKEY_THEN;

TEST(PayRuleClass, SourceClassOfTheFirstPayRecord) {
  struct Case {
    const char *what;
    int32_t type;
    // Block numbers mixed with keyword codes, or class numbers when class_form is 1. In the last
    // row block 4 has no class, kThen is a keyword and the second segment is empty, so block 3
    // decides: SUB, not the SEN of block 1 after it.
    RuleRecordBuilder::Segments codes;
    // The class form is set on the pay record, the other two flags on the payrule that points to
    // it.
    uint8_t class_form, writedown, notional;
    int32_t kind;
    const char *want; // class name, or nullptr for none
  } cases[] = {
      {"DECREMENT has no source", CMO_PAY_DECREMENT, {{1}}, 0, 0, 0, 0, nullptr},
      {"INCREMENT has no source, even paying writedowns", CMO_PAY_INCREMENT, {{1}}, 0, 1, 0, 0,
       nullptr},
      {"a writedown rule pays from the root", CMO_PAY_SEQUENTIAL, {{3}}, 0, 1, 0, 0, "ROOT"},
      {"a notional-balance rule pays from the root", CMO_PAY_PRO_RATA, {{3}}, 0, 0, 1, 0, "ROOT"},
      {"a CLASS record pays from the named class's parent", CMO_PAY_SEQUENTIAL, {{2}}, 1, 0, 0, 0,
       "ROOT"},
      {"CREDIT_ENHANCEMENT has no source", CMO_PAY_CREDIT_ENHANCEMENT, {{1}}, 0, 0, 0, 0, nullptr},
      {"SELL_COLLAT has no source", CMO_PAY_SELL_COLLAT, {{1}}, 0, 0, 0, 0, nullptr},
      {"RECOLLAT NEGATIVE has no source", CMO_PAY_RECOLLAT, {{1}}, 0, 0, 0, CMO_PRK_NEGATIVE,
       nullptr},
      {"RECOLLAT otherwise pays from its blocks' class", CMO_PAY_RECOLLAT, {{3}}, 0, 0, 0, 0, "SUB"},
      {"the first block with a class, past keywords and classless blocks", CMO_PAY_SEQUENTIAL,
       {{4, kThen}, {}, {3, 1}}, 0, 0, 0, 0, "SUB"},
  };
  for (const Case &c : cases) {
    // A new deal for each row, so no record or flag carries over from the row before.
    RuleDeal d;
    payrule rule;
    prp *pay = d.pay(c.type, c.codes);
    pay->pr_class = c.class_form;
    pay->pr_kind = c.kind;
    rule.pb_pay = pay;
    rule.pb_writedown_pay = c.writedown;
    rule.pb_notional_pay = c.notional;
    const classp got = cm_deduce_class_from_pay_rule(&d.deal, &rule);
    if (!c.want) {
      EXPECT_EQ(got, nullptr) << c.what;
    } else {
      // Stops the test before the name is read through a null pointer.
      ASSERT_NE(got, nullptr) << c.what;
      EXPECT_STREQ(got->class_name.text, c.want) << c.what;
    }
  }
}

TEST(PayRuleClass, RuleWithoutPayRecordHasNoSource) {
  RuleDeal d;
  payrule rule;
  EXPECT_EQ(cm_deduce_class_from_pay_rule(&d.deal, &rule), nullptr);
}

TEST(PayRuleClass, BlocksWithoutClassAreAFatalRuleError) {
  RuleDeal d;
  payrule rule;
  // Block 4 is in no class and kThen is no block, so the search runs out of codes without a
  // source.
  rule.pb_pay = d.pay(CMO_PAY_SEQUENTIAL, {{4, kThen}}, 27);
  TakingTrap trap(&d.deal);
  EXPECT_EQ(cm_deduce_class_from_pay_rule(&d.deal, &rule), nullptr);
  ASSERT_EQ(trap.messages.size(), 1u);
  EXPECT_EQ(trap.messages[0],
            "Can't deduce source CLASS for pay rule.\n      Rule must be preceded by explicit "
            "source: for example, from: CLASS(\"SENIOR\"), RULES.CDI line# 27");
}

TEST(PayRuleClass, BadClassNumberGoesToTheClassReporter) {
  RuleDeal d;
  payrule rule;
  rule.pb_pay = d.pay(CMO_PAY_SEQUENTIAL, {{9}});
  // With the class form set, 9 is read as a class number, and the deal has only three classes.
  rule.pb_pay->pr_class = 1;
  TakingTrap trap(&d.deal);
  EXPECT_EQ(cm_deduce_class_from_pay_rule(&d.deal, &rule), nullptr);
  EXPECT_TRUE(trap.took("Bad class# 9")) << (trap.messages.empty() ? "" : trap.messages[0]);
}

// LOW (dummy) under MID (dummy) under TOP: the climb starts at LOW.
struct DummyChain : RuleDeal {
  classp low, mid, top;
  explicit DummyChain(int32_t level = 0) : RuleDeal(level) {
    // Block 4 is the one RuleDeal leaves without a class, so SEN and SUB keep theirs. The chain is
    // built from the bottom up because each parent takes its child's pointer.
    low = add_class("LOW", {4});
    mid = add_class("MID", {}, {low});
    top = add_class("TOP", {}, {mid});
    // TOP gets no dummy bit, which is what ends a climb that nothing stops earlier.
    low->class_role_bits = mid->class_role_bits = CMO_CLASS_DUMMY;
  }
};

TEST(GoUpIfDummy, ClimbsToTheClassThatHoldsThePayment) {
  struct Case {
    const char *what;
    // A yyyymmdd number, with 0 for none. Zero is not treated as an early date: the second row
    // stops at the named MID without cash, where the rule for dates before 20030908 would climb on
    // to TOP.
    int32_t paid_down_date;
    uint8_t low_named, mid_named;
    // The rows 0.0005 (stops) and 0.0004 (climbs on) fix the cash limit between them. A NaN makes
    // every ordered comparison false, so turning the limit's comparison round could change the NaN
    // row.
    double low_account;
    const char *want;
  } cases[] = {
      {"no class named by a rule: up to the first class that is not dummy", 0, 0, 0, 0.0, "TOP"},
      {"a dummy class named by a rule holds the payment", 0, 0, 1, 0.0, "MID"},
      {"the first class is named", 0, 1, 1, 0.0, "LOW"},
      {"cash does not stop the climb in a deal paid down from 20030908 on", 20030908, 0, 0, 5.0,
       "TOP"},
      {"a deal paid down before 20030908 stops at a class holding cash", 20030907, 0, 1, 0.0005,
       "LOW"},
      {"... and passes over a named class without cash", 20030907, 1, 1, 0.0004, "TOP"},
      {"... and stops at an account that is not a number", 20030101, 0, 0, std::nan(""), "LOW"},
  };
  for (const Case &c : cases) {
    DummyChain d;
    d.deal.paid_down_date = c.paid_down_date;
    d.low->class_named_by_rule = c.low_named;
    d.mid->class_named_by_rule = c.mid_named;
    d.low->class_account = c.low_account;
    // LOW is always the start, so a result of LOW means the climb stopped at once.
    const classp got = cm_go_up_if_dummy(&d.deal, d.low, nullptr);
    ASSERT_NE(got, nullptr) << c.what;
    EXPECT_STREQ(got->class_name.text, c.want) << c.what;
  }
}

TEST(GoUpIfDummy, NullPlainAndParentlessClassesStay) {
  DummyChain d;
  EXPECT_EQ(cm_go_up_if_dummy(&d.deal, nullptr, nullptr), nullptr);
  // SEN has a parent, ROOT, but is not dummy, so having a parent alone does not start a climb.
  EXPECT_EQ(cm_go_up_if_dummy(&d.deal, d.sen, nullptr), d.sen);
  d.top->class_role_bits = CMO_CLASS_DUMMY; // dummy, but without parent
  EXPECT_EQ(cm_go_up_if_dummy(&d.deal, d.top, nullptr), d.top);
}

// The report needs three things together: level 1, a rule record and no update-file date. Each
// silent row takes away just one of them.
TEST(GoUpIfDummy, NamedDummyReachedByARuleAsksForAnExplicitSource) {
  struct Case {
    const char *what;
    int32_t level;
    bool with_rule;
    int32_t paiddown_cdu_date;
    bool reported;
  } cases[] = {
      {"level 1 with a rule record", 1, true, 0, true},
      {"level 0 checks nothing", 0, true, 0, false},
      {"without a rule record", 1, false, 0, false},
      {"a deal paid down by an update file", 1, true, 20100125, false},
  };
  for (const Case &c : cases) {
    DummyChain d(c.level);
    // Naming LOW stops the climb at its first class, so the result is the same in all rows and
    // only the message differs.
    d.low->class_named_by_rule = 1;
    d.deal.clock.paiddown_cdu_date = c.paiddown_cdu_date;
    // Block 4 belongs to LOW here, and 41 is the line number expected in the message.
    const prp *rule = c.with_rule ? d.pay(CMO_PAY_SEQUENTIAL, {{4}}, 41) : nullptr;
    TakingTrap trap(&d.deal, true);
    // The check is made, and the climb stops at the named class whatever the check did.
    EXPECT_EQ(cm_go_up_if_dummy(&d.deal, d.low, rule), d.low) << c.what;
    if (c.reported) {
      // Must come before the index below, which would read past the end of an empty list.
      ASSERT_EQ(trap.messages.size(), 1u) << c.what;
      EXPECT_EQ(trap.messages[0], "Payrules at CDI line 41 require explicit \"from: CLASS\" rule");
    } else {
      EXPECT_TRUE(trap.messages.empty()) << c.what;
    }
  }
}

} // namespace
