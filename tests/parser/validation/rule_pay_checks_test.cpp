// The checks of a rule block's PAY records and the marks they leave: each case builds one block
// of the small fixture deal and gives the message it ends with (at its level) or none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parser/rules/rule_records.h"
#include "parser/validation/rule_block_fixture.h"
#include "parser/validation/rule_pay_checks.h"

namespace {

using Segments = RuleRecordBuilder::Segments;

// Keywords share the argument code with block numbers and are told apart by their offset from
// PRA_CODE_ARGKEY_FIRST.
constexpr int32_t HOLD = PRA_CODE_ARGKEY_FIRST + ARGKEY_HOLD;
constexpr int32_t PRORATA_KEY = PRA_CODE_ARGKEY_FIRST + ARGKEY_PRO_RATA;
constexpr int8_t NEGAM = 16, PRINCSHORT_LOSS = 10;

// In the segments, the outer list is split by semicolons and the inner one by commas: {{{1}, {3}}}
// is one segment with two arguments, {{{1}}, {{3}}} is two segments with one each.
struct PayCase {
  const char *what;
  uint8_t kind;
  int8_t paywhat;
  Segments segments;
  int32_t level;
  const char *message; // "" passes
};

// Runs each case as the only PAY record of a new deal, so marks on blocks and in the walk cannot
// pass from one case to another.
void run(const std::vector<PayCase> &cases) {
  for (const PayCase &c : cases) {
    RuleBlockDeal d(c.level);
    prp *r = d.record(c.kind, c.segments);
    r->pr_paywhat = c.paywhat;
    TakingTrap trap(&d.deal, true);
    validate_pay_rules(&d.deal, d.block(r), d.walk);
    EXPECT_EQ(first_message(trap), c.message) << c.what;
    // The line number must be back at 0 after failing cases too, or a later message could point at
    // this rule's line.
    EXPECT_EQ(d.deal.lineno, 0) << c.what;
  }
}

// Block 1 is A's first and block 3 is B's only one. Most semicolon and keyword rows run at level 0
// and one is repeated at -1, where it is muted; the CASH_ACCOUNT error has to appear at -1 as
// well.
TEST(PayChecks, SegmentsAndArgumentsByKind) {
  run({
      {"SEQUENTIAL(A, B)", CMO_PAY_SEQUENTIAL, CMO_PW_PRINCIPAL, {{{1}, {3}}}, 0, ""},
      {"SEQUENTIAL(A; B)", CMO_PAY_SEQUENTIAL, CMO_PW_PRINCIPAL, {{{1}}, {{3}}}, 0,
       "Rule doesn't allow semicolons."},
      {"... muted below level 0", CMO_PAY_SEQUENTIAL, CMO_PW_PRINCIPAL, {{{1}}, {{3}}}, -1, ""},
      {"NEGAM SEQUENTIAL(A, B)", CMO_PAY_SEQUENTIAL, NEGAM, {{{1}, {3}}}, 0,
       "Can't pay NEGAM to multiple blocks"},
      {"NEGAM SEQUENTIAL(A)", CMO_PAY_SEQUENTIAL, NEGAM, {{{1}}}, 0, ""},
      {"PRO_RATA(HOLD ..., A) without ';'", CMO_PAY_PRO_RATA, CMO_PW_PRINCIPAL, {{{HOLD}, {1}}}, 0,
       "Bad use of HOLD keyword in a PRO_RATA payment rule without ';'"},
      {"PRO_RATA(PRO_RATA A) without ';'", CMO_PAY_PRO_RATA, CMO_PW_PRINCIPAL,
       {{{PRORATA_KEY}, {1}}}, 0,
       "Bad use of PRO_RATA keyword in a PRO_RATA payment rule without ';'"},
      {"PRO_RATA(HOLD ..., A; B) with ';'", CMO_PAY_PRO_RATA, CMO_PW_PRINCIPAL,
       {{{HOLD}, {1}}, {{3}}}, 0, ""},
      {"COUPON(A; B)", CMO_PAY_COUPON, CMO_PW_INTEREST, {{{1}}, {{3}}}, 0,
       "pay:COUPON doesn't allow semicolons."},
      {"CONCURRENT(A)", CMO_PAY_CONCURRENT, CMO_PW_PRINCIPAL, {{{1}}}, 0,
       "Rule requires at least one semicolon."},
      {"RATIO(A)", CMO_PAY_RATIO, CMO_PW_PRINCIPAL, {{{1}}}, 0,
       "Rule requires at least one semicolon."},
      {"CONCURRENT(A; B)", CMO_PAY_CONCURRENT, CMO_PW_PRINCIPAL, {{{1}}, {{3}}}, 0, ""},
      {"PRINCSHORT_LOSS CONCURRENT", CMO_PAY_CONCURRENT, PRINCSHORT_LOSS, {{{1}}, {{3}}}, 10,
       "unknown BLOCK PRINCSHORT_LOSS payrule"},
      {"... not checked below level 10", CMO_PAY_CONCURRENT, PRINCSHORT_LOSS, {{{1}}, {{3}}}, 9,
       ""},
      {"CASH_ACCOUNT(0) without a class tree", CMO_PAY_CASH_ACCOUNT, CMO_PW_PRINCIPAL, {{{0}}}, 0,
       ""},
      {"CASH_ACCOUNT(2) without a class tree", CMO_PAY_CASH_ACCOUNT, CMO_PW_PRINCIPAL, {{{2}}}, 0,
       "For deals without class tree, only \"pay: CASH_ACCOUNT(0)\" allowed"},
      {"... at any level", CMO_PAY_CASH_ACCOUNT, CMO_PW_PRINCIPAL, {{{2}}}, -1,
       "For deals without class tree, only \"pay: CASH_ACCOUNT(0)\" allowed"},
  });
}

TEST(PayChecks, ClassRulesAndPseudoSections) {
  // Level 1 is below the payback test's level 10, so the PRINCSHORT_LOSS rows must pass although a
  // payback is set to 2.
  RuleBlockDeal d(1);
  // Added first, SENIOR is class item 1. The same number in a rule without the class mark means
  // block 1, so pr_class decides how the argument is read.
  d.add_class("SENIOR", {1, 2});
  d.add_class("SUB", {3, 4});
  d.deal.items.cmo_classp_list->class_shortfalls_payback[2] = 2; // PRINCIPAL_LOSS FALSE
  struct Case {
    const char *what;
    bool classes;
    uint8_t kind;
    int8_t paywhat;
    Segments segments;
    const char *message;
  } cases[] = {
      {"CLASS YM", true, CMO_PAY_SEQUENTIAL, CMO_PW_PREPAYPENALTY, {{{1}}},
       "\"pay: CLASS YM ...\" not allowed. Please use \"pay: YM ....\""},
      {"CLASS PRINCSHORT_LOSS to SENIOR: the payback is a level-10 check", true,
       CMO_PAY_SEQUENTIAL, PRINCSHORT_LOSS,
       {{{1}}}, ""},
      {"PRINCSHORT_LOSS PRO_RATA to a block of SENIOR", false, CMO_PAY_PRO_RATA, PRINCSHORT_LOSS,
       {{{2}}}, ""},
  };
  // The payback test reaches level 10 only.
  for (const Case &c : cases) {
    prp *r = d.record(c.kind, c.segments);
    r->pr_paywhat = c.paywhat;
    r->pr_class = c.classes;
    TakingTrap trap(&d.deal, true);
    validate_pay_rules(&d.deal, d.block(r), d.walk);
    EXPECT_EQ(first_message(trap), c.message) << c.what;
  }
  // Level 10 brings in the payback test, and the rule that passed above now fails.
  RuleBlockDeal m(10);
  classp senior = m.add_class("SENIOR", {1, 2});
  senior->class_shortfalls_payback[2] = 2;
  // The rule names block 2 and not the class; the message must find SENIOR as the class holding
  // that block.
  prp *r = m.record(CMO_PAY_PRO_RATA, {{{2}}});
  r->pr_paywhat = PRINCSHORT_LOSS;
  TakingTrap trap(&m.deal, true);
  validate_pay_rules(&m.deal, m.block(r), m.walk);
  EXPECT_EQ(first_message(trap),
            "pro_rata BLOCK PRINCSHORT_LOSS payrule without payback TRUE - SENIOR");
  EXPECT_EQ(senior->class_named_by_rule, 0) << "a block rule marks no class";
  prp *c = m.record(CMO_PAY_SEQUENTIAL, {{{1}}});
  c->pr_class = 1;
  // The trap still holds the message from the first rule, so only the class mark is looked at
  // after this call.
  validate_pay_rules(&m.deal, m.block(c), m.walk);
  EXPECT_EQ(senior->class_named_by_rule, 1);
}

TEST(PayChecks, WritedownAndNotionalSectionsStayPure) {
  RuleBlockDeal d;
  // Two records in one block: only the first is turned into a writedown, which makes the section a
  // mixed one.
  payrule *b = d.block(RuleBlockDeal::chain({d.record(CMO_PAY_PRO_RATA, {{{1}}}),
                                             d.record(CMO_PAY_PRO_RATA, {{{3}}})}));
  b->pb_pay->pr_paywhat = CMO_PW_WRITEDOWN;
  // The fixture does not derive this flag from the records, so the test sets it together with
  // pr_paywhat.
  b->pb_writedown_pay = 1;
  TakingTrap trap(&d.deal, true);
  validate_pay_rules(&d.deal, b, d.walk);
  // One message for the section, not one per record. ASSERT stops the test here if there is none,
  // before messages[0] is read.
  ASSERT_EQ(trap.messages.size(), 1u);
  EXPECT_EQ(trap.messages[0],
            "pay:WRITEDOWN/WRITEUP/LOSS_INTEREST can't be mixed with other pay rules in same "
            "section.");
  // The same block is used again as a notional section. Both the flags and the first record's
  // pr_paywhat have to change, or the writedown error would be raised again.
  b->pb_writedown_pay = 0;
  b->pb_notional_pay = 1;
  b->pb_pay->pr_paywhat = CMO_PW_NOTIONAL_BALANCE;
  // Without this the earlier message would still be counted and read as messages[0].
  trap.messages.clear();
  validate_pay_rules(&d.deal, b, d.walk);
  ASSERT_EQ(trap.messages.size(), 1u);
  EXPECT_EQ(trap.messages[0],
            "pay:NOTIONAL_BALANCE can't be mixed with other pay rules in same section.");
}

TEST(PayChecks, PrincipalMarks) {
  RuleBlockDeal d;
  // Both blocks start with a tolerance other than zero, so that a dropped value can be told from
  // one that was left alone.
  d.blk(1)->blk_paydown_tol = 5.0;
  d.blk(3)->blk_paydown_tol = 5.0;
  // CONSTANT_RATIO marks its first segment only and drops those blocks' tolerance.
  prp *ratio = d.record(CMO_PAY_CONSTANT_RATIO, {{{1}}, {{3}}});
  validate_pay_rules(&d.deal, d.block(ratio), d.walk);
  EXPECT_EQ(d.blk(1)->blk_princ_paid_by_rules, 1);
  EXPECT_EQ(d.blk(1)->blk_paydown_tol, 0.0);
  // Block 3 stands after the semicolon and keeps both its mark and its tolerance.
  EXPECT_EQ(d.blk(3)->blk_princ_paid_by_rules, 0);
  EXPECT_EQ(d.blk(3)->blk_paydown_tol, 5.0);
  // INTEREST and AS_INTEREST rules pay no principal.
  prp *interest = d.record(CMO_PAY_PRO_RATA, {{{2}, {4}}});
  interest->pr_paywhat = CMO_PW_INTEREST;
  validate_pay_rules(&d.deal, d.block(interest), d.walk);
  // Block 2 has to be unmarked at this point, as the RATIO rule below is expected to mark it.
  EXPECT_EQ(d.blk(2)->blk_princ_paid_by_rules, 0);
  // RATIO takes the segment's first number as its ratio amount.
  prp *r = d.record(CMO_PAY_RATIO, {{{7}, {2}}, {{3}, {4}}});
  // In RATIO(7, 2; 3, 4) the 7 and the 3 are amounts, and blocks 2 and 4 are paid. The first
  // argument is rewritten in place: its code becomes PRA_CODE_AMOUNT and the 7 moves to
  // pra_amount.
  validate_pay_rules(&d.deal, d.block(r), d.walk);
  EXPECT_EQ(r->pr_segs[0]->pra_code, PRA_CODE_AMOUNT);
  EXPECT_EQ(r->pr_segs[0]->pra_amount, 7.0);
  EXPECT_EQ(d.blk(2)->blk_princ_paid_by_rules, 1);
  EXPECT_EQ(d.blk(4)->blk_princ_paid_by_rules, 1);
}

// Interest and prepayment-penalty rules raise the blocks' rule-paid interest level (1 YM, 2
// INTEREST or MORE_INTEREST; never lowered) and count the interest rules naming each block, once
// a rule. COUPON, SERVFEE and CLASS rules name no block to mark.
TEST(PayChecks, InterestRulesRaiseLevelsAndCount) {
  constexpr int8_t MORE_INTEREST = 20;
  // One PAY record of a case; the records of a case are chained into a single block in this order.
  struct Rule {
    uint8_t kind;
    int8_t paywhat;
    bool classes;
    Segments segments;
  };
  struct Case {
    const char *what;
    std::vector<Rule> rules;
    // Block n is at index n - 1. All four blocks are given, so a zero also proves that a rule did
    // not touch a block it does not name.
    uint8_t level[4], count[4]; // blocks 1 to 4
  } cases[] = {
      {"PRO_RATA INTEREST(1; 3)", {{CMO_PAY_PRO_RATA, CMO_PW_INTEREST, false, {{{1}}, {{3}}}}},
       {2, 0, 2, 0}, {1, 0, 1, 0}},
      {"a block named twice in one rule counts once",
       {{CMO_PAY_SEQUENTIAL, CMO_PW_INTEREST, false, {{{2}, {2}}}}}, {0, 2, 0, 0}, {0, 1, 0, 0}},
      {"INTEREST(1) then MORE_INTEREST(1, 2)",
       {{CMO_PAY_SEQUENTIAL, CMO_PW_INTEREST, false, {{{1}}}},
        {CMO_PAY_SEQUENTIAL, MORE_INTEREST, false, {{{1}, {2}}}}},
       {2, 2, 0, 0}, {2, 1, 0, 0}},
      {"YM(3; 4) marks its first segment only",
       {{CMO_PAY_PRO_RATA, CMO_PW_PREPAYPENALTY, false, {{{3}}, {{4}}}}}, {0, 0, 1, 0},
       {0, 0, 0, 0}},
      {"YM after INTEREST leaves level 2",
       {{CMO_PAY_SEQUENTIAL, CMO_PW_INTEREST, false, {{{1}}}},
        {CMO_PAY_SEQUENTIAL, CMO_PW_PREPAYPENALTY, false, {{{1}}}}},
       {2, 0, 0, 0}, {1, 0, 0, 0}},
      {"INTEREST after YM raises it to 2",
       {{CMO_PAY_SEQUENTIAL, CMO_PW_PREPAYPENALTY, false, {{{4}}}},
        {CMO_PAY_SEQUENTIAL, CMO_PW_INTEREST, false, {{{4}}}}},
       {0, 0, 0, 2}, {0, 0, 0, 1}},
      {"COUPON, SERVFEE and CLASS INTEREST",
       {{CMO_PAY_COUPON, CMO_PW_INTEREST, false, {{{1}}}},
        {CMO_PAY_SERVFEE, CMO_PW_INTEREST, false, {{{0}}}},
        {CMO_PAY_SEQUENTIAL, CMO_PW_INTEREST, true, {{{1}}}}},
       {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"PRINCIPAL rules are no interest rules",
       {{CMO_PAY_SEQUENTIAL, CMO_PW_PRINCIPAL, false, {{{1}, {2}}}}}, {0, 0, 0, 0},
       {0, 0, 0, 0}},
  };
  for (const Case &c : cases) {
    RuleBlockDeal d;
    // Makes item 1 a valid class for the CLASS INTEREST row. That row must pass without an error
    // and still leave block 1 unmarked.
    d.add_class("ALL", {1, 2, 3, 4});
    // Tail holds the address of the link to fill, so the first record needs no special case and
    // the rules keep their order, on which the YM and INTEREST rows depend.
    prp *head = nullptr, **tail = &head;
    for (const Rule &rule : c.rules) {
      prp *r = d.record(rule.kind, rule.segments);
      r->pr_paywhat = rule.paywhat;
      r->pr_class = rule.classes;
      *tail = r;
      tail = &r->pr_next;
    }
    TakingTrap trap(&d.deal, true);
    // One call walks the whole chain, so levels and counts add up over the rules: INTEREST(1) then
    // MORE_INTEREST(1, 2) leaves block 1 at level 2 with count 2, and block 2 at level 2 with
    // count 1.
    validate_pay_rules(&d.deal, d.block(head), d.walk);
    // None of these rules is in error, which keeps a refused rule from passing as one that merely
    // marks nothing.
    EXPECT_EQ(first_message(trap), "") << c.what;
    for (int32_t n = 1; n <= 4; ++n) {
      EXPECT_EQ(d.blk(n)->blk_rule_paid_int, c.level[n - 1]) << c.what << ", block " << n;
      EXPECT_EQ(d.blk(n)->blk_explicit_int_rules, c.count[n - 1]) << c.what << ", block " << n;
    }
  }
}

// A YM argument that is no block is the bad-block error; the blocks around it are still marked.
TEST(PayChecks, PrepaypenaltyArgumentMustBeABlock) {
  RuleBlockDeal d;
  // The deal has four blocks, so 9 names none. It stands before the good block 2 to show that the
  // loop goes on after the error.
  prp *r = d.record(CMO_PAY_SEQUENTIAL, {{{9}, {2}}});
  r->pr_paywhat = CMO_PW_PREPAYPENALTY;
  TakingTrap trap(&d.deal, true);
  validate_pay_rules(&d.deal, d.block(r), d.walk);
  // Only part of the text is compared, and the full message is printed if that part is missing.
  EXPECT_NE(first_message(trap).find("Bad block# 9"), std::string::npos) << first_message(trap);
  // Depends on the trap taking the error, so that control returns to the check and it reaches the
  // next argument.
  EXPECT_EQ(d.blk(2)->blk_rule_paid_int, 1);
}

// A plain principal rule on block 1 whose WHEN record compares with the CROSSOVER keyword; the
// condition alone must keep the principal mark off the block.
TEST(PayChecks, CrossoverDateBlockMarksNoPrincipal) {
  RuleBlockDeal d;
  constexpr int32_t WHEN_DATE = 15, CROSSOVER = PRA_CODE_ARGKEY_FIRST + ARGKEY_CROSSOVER;
  payrule *b = d.block(d.record(CMO_PAY_SEQUENTIAL, {{{1}}}));
  // The WHEN record has to be attached before the check, as the marks on the PAY blocks depend on
  // it.
  b->pb_when = d.record(WHEN_DATE, {{{3}, {CROSSOVER}}});
  validate_pay_rules(&d.deal, b, d.walk);
  EXPECT_EQ(d.blk(1)->blk_princ_paid_by_rules, 0);
}

// ACCRUE marks the blocks of its first segment as accrual blocks; CLASS ACCRUE names classes.
TEST(PayChecks, AccrueMarksItsFirstSegment) {
  constexpr uint8_t ACCRUE = 1;
  RuleBlockDeal d;
  // ACCRUE(1, 2; 3): the comma keeps 1 and 2 in the first segment and the semicolon puts 3 in the
  // next.
  prp *r = d.record(ACCRUE, {{{1}, {2}}, {{3}}});
  validate_pay_rules(&d.deal, d.block(r), d.walk);
  EXPECT_EQ(d.blk(1)->blk_rule_accrual, 1);
  EXPECT_EQ(d.blk(2)->blk_rule_accrual, 1);
  EXPECT_EQ(d.blk(3)->blk_rule_accrual, 0) << "a later segment is not accreted";
  RuleBlockDeal c;
  // 4 is also a valid block number, so reading the class item as a block would set a mark that the
  // test can see.
  prp *k = c.record(ACCRUE, {{{4}}});
  k->pr_class = 1;
  validate_pay_rules(&c.deal, c.block(k), c.walk);
  EXPECT_EQ(c.blk(4)->blk_rule_accrual, 0) << "item 4 is a class here";
}

// Only blocks count against the comma: HOLD and the subaccount code may follow block 1 in its
// segment, while a second block has to go behind a semicolon.
TEST(PayChecks, WritedownProRataSegments) {
  struct Case {
    const char *what;
    Segments segments;
    bool fails;
  } cases[] = {
      {"one block, HOLD and a subaccount", {{{1}, {HOLD}, {PRA_CODE_SYMVAR_FIRST + 1}}}, false},
      {"two blocks with a comma", {{{1}, {3}}}, true},
      {"two blocks in two segments", {{{1}}, {{3}}}, false},
  };
  for (const Case &c : cases) {
    RuleBlockDeal d(1);
    prp *r = d.record(CMO_PAY_PRO_RATA, c.segments);
    r->pr_paywhat = CMO_PW_WRITEDOWN;
    TakingTrap trap(&d.deal, true);
    // The writedown check is called on its own, so neither pb_writedown_pay nor the walk is needed
    // here.
    validate_pay_writedown_rules(&d.deal, d.block(r));
    EXPECT_EQ(first_message(trap),
              c.fails ? "\"pay WRITEDOWN PRO_RATA \" should use ; instead of ," : "")
        << c.what;
  }
}

TEST(PayChecks, ExchangeTranchesStandApart) {
  RuleBlockDeal d;
  // The index starts at 0, so 2 is the third tranche. A has blocks 1 and 2, B has 3, and C is left
  // with block 4.
  d.tranches[2].t_kind = CMO_TK_EXCHANGE; // C, block 4
  TakingTrap trap(&d.deal, true);
  // The result 1 tells the caller that the rule pays exchange tranches; a rule of another sort
  // gives 0, as the EXPENSE call at the end shows.
  EXPECT_EQ(validate_pay_exchange_rules(&d.deal, d.block(d.record(CMO_PAY_SEQUENTIAL, {{{4}}}))),
            1);
  EXPECT_TRUE(trap.messages.empty());
  // Block 1 belongs to A and block 4 to C; the message lists the tranches' names in argument
  // order.
  validate_pay_exchange_rules(&d.deal, d.block(d.record(CMO_PAY_SEQUENTIAL, {{{1}, {4}}})));
  EXPECT_EQ(first_message(trap),
            "EXCHANGE tranches and other tranches can't be mixed in one payrule. A C ");
  trap.messages.clear();
  // The PAY side is valid by itself, so the FROM record is the only reason for the message.
  payrule *b = d.block(d.record(CMO_PAY_SEQUENTIAL, {{{4}}}), d.record(6, {{{1}}}));
  validate_pay_exchange_rules(&d.deal, b);
  EXPECT_EQ(first_message(trap), "payrule for EXCHANGE tranches may not have \"from:\" rule");
  trap.messages.clear();
  // The 4 would be exchange block 4 in a SEQUENTIAL rule; here it must not be taken for a block.
  EXPECT_EQ(validate_pay_exchange_rules(&d.deal, d.block(d.record(CMO_PAY_EXPENSE, {{{4}}}))), 0)
      << "an EXPENSE rule names no tranche";
}

// A deal with a class tree pays through class accounts: its rules pay the bonds' interest, which
// the interest step then leaves due for them; without a tree the interest is drawn.
TEST(PayChecks, AClassTreeMakesTheRulesPayTheInterest) {
  // Both runs use the same principal rule, so the tree alone makes the difference; no rule here
  // pays interest by name.
  for (const bool tree : {false, true}) {
    RuleBlockDeal d(0);
    // The tree is given by its root class, which must be in place before the PAY check reads it.
    if (tree) d.deal.items.cmo_root_classp = d.add_class("ROOT", {1, 3});
    prp *r = d.record(CMO_PAY_SEQUENTIAL, {{{1}, {3}}});
    r->pr_paywhat = CMO_PW_PRINCIPAL;
    validate_pay_rules(&d.deal, d.block(r), d.walk);
    EXPECT_EQ(d.deal.intstep.pay_optimal_int, tree ? 1 : 0) << (tree ? "a tree" : "no tree");
  }
}

} // namespace
