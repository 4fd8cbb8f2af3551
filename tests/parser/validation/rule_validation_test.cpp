// The payment-rule validation of a deal opened through the public interface: a plain deal with
// interest and principal rules opens, its tranche names become block numbers and every block's
// principal is marked paid; a changed deal ends with the message of the check it breaks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "api/handle/open_fixture.h"
#include "parser/rules/rule_records.h"
#include "parser/validation/rule_block_fixture.h"
#include "parser/validation/rule_validation.h"
#include "parser/validation/schedule_refs.h"
#include "deal/items/block_records.h"
#include "deal/items/credits.h"
#include "deal/items/prp_cleanup.h"
#include "deal/items/waterfall_records.h"
#include "api/ocmo.h"
#include "deal/items/blocks.h"
#include "deal/items/payrules.h"
#include "deal/record/deal.h"
#include "support/temp_dir.h"

namespace {

// Building a std::string from a null pointer is undefined, so a missing message is turned into
// visible text first.
std::string text(const char *t) { return t ? t : "(null)"; }

// The open tests' handler table with the real rule validation in its slot.
struct RuleOpenSlots : OpenSlots {
  RuleOpenSlots() {
    // The base constructor has already filled the table, and the other stages keep what it put
    // there.
    table.stage[CM_STAGE_VALIDATE_RULES] = cm_drive_builtin_slots().stage[CM_STAGE_VALIDATE_RULES];
  }
};

// A deal text is head, tranches, collateral and rules joined in that order. Each piece ends with a
// newline, so the next one starts on its own line.
const std::string kHead =
    "! RULES.CDI REVISED 20240101 #CMOVER_3.4E\n! Settlement date: 20240130\n";
// Tranche A has two blocks (1 and 2), B and C one each (3 and 4).
const std::string kTranches =
    "TRANCHE \"A\" SEN_SEQ\nBLOCK 3000000 AT 5 DELAY 24 NEXT 20240325\nBLOCK 2000000 AT 5\n"
    "TRANCHE \"B\" SEN_SEQ\nBLOCK 3000000 AT 5.25\nTRANCHE \"C\" SEN_SEQ\nBLOCK 2000000 AT 5.5\n";
// The two loans carry 6,000,000 and 4,000,000, which equals the 10,000,000 of the four blocks
// above (3 + 2 + 3 + 2 million).
const std::string kCollat = "GROUP 0\nCOLLATERAL\nGNMA 20240101 1 0\n"
                            "M L1 FNMA 00 6.5 1 6000000 0.25 0.25 360 360\n"
                            "M L2 FNMA 00 6.0 1 4000000 0.25 0.25 300 300\n";

// Both arguments are inserted as they are, so a test can pass several lines, such as a GOTO or a
// further ---- section. The text after ---- is the label that goto messages quote, as INTEREST in
// the RETURN case below.
std::string rules(const std::string &interest, const std::string &principal) {
  return "PAYMENT_RULES\n---- INTEREST\n" + interest + "\n---- PRINCIPAL\n" + principal + "\n";
}

// The refused deals further down each change one of these two rules and keep the other, so the
// message can be traced to that change.
const std::string kPlainRules =
    rules("PAY: INTEREST PRO_RATA(\"A\", \"B\", \"C\")", "PAY: SEQUENTIAL(\"A\", \"B\", \"C\")");

// Opens a deal from text and owns everything the open needs. The destructor's body frees the
// handle before the members go, so the settings, slots and directory outlive it.
struct Opened {
  TempDir dir{"ocmo_rule_validation"};
  RuleOpenSlots slots;
  QuietSettings settings;
  OCMO *h = nullptr;
  explicit Opened(const std::string &deal_text) {
    dir.put("rules.cdi", deal_text);
    const std::string dirs = dir.dir.string() + " " + dir.dir.string();
    // The handle stays null when the deal is refused. Tests tell success from failure by that and
    // take the reason from message().
    h = ocmo_deal(&settings, dirs.c_str(), "RULES", 0, 0, 0, 0, nullptr, nullptr);
  }
  ~Opened() {
    ocmo_free(&h);
  }
  std::string message() const { return text(settings.ocmomisc_err_msg1); }
  cmop deal() const { return h ? h->ocmo_cmop : nullptr; }
};

// The concurrent rules: PROPORTION segments rearranged with their schedule and pay segments,
// and the clean-up lists of the blocks a rule pays last.
constexpr uint8_t BALANCE_SCHED = 1, PROPORTION = 5;

// Reads one item per segment, which is enough to follow how segments were reordered. A segment
// without items would be dereferenced as null, so each one must hold at least one.
std::vector<int32_t> first_items(const prp *r) {
  std::vector<int32_t> items;
  for (int32_t i = 0; i < r->pr_nsegs; ++i) items.push_back(r->pr_segs[i]->pra_code);
  return items;
}

TEST(ConcurrentRules, LargestProportionMovesToTheFront) {
  struct Case {
    const char *what;
    std::vector<double> shares;
    std::vector<int32_t> schedules;
    int32_t modifier;
    // The winning segment changes places with the first one: pay blocks 1, 3, 4 with shares 30;
    // 50; 50 become 4, 3, 1. Moving the others down instead would give 4, 1, 3.
    std::vector<int32_t> pay_after; // first items of the pay segments afterwards
  } cases[] = {
      {"30; 50; 50: the later 50 wins", {30, 50, 50}, {1, 2, 3}, CMO_PRK_ENFORCE, {4, 3, 1}},
      {"30; 70 with schedule 0 there: nothing moves", {30, 70}, {1, 0}, CMO_PRK_ENFORCE, {1, 3}},
      {"without ENFORCE: nothing moves", {30, 70}, {1, 2}, 0, {1, 3}},
  };
  for (const Case &c : cases) {
    RuleBlockDeal d;
    RuleRecordBuilder::Segments prop_segs, sched_segs, pay_segs;
    // The cases use as many of these as they have shares, so a case can have at most three.
    const int32_t pay_blocks[] = {1, 3, 4};
    for (size_t i = 0; i < c.shares.size(); ++i) {
      prop_segs.push_back({{PRA_CODE_AMOUNT}});
      // The block after the schedule number repeats the pay segment's block. That lets the loop at
      // the end detect a schedule segment that moved without its pay segment.
      sched_segs.push_back({{c.schedules[i]}, {pay_blocks[i]}});
      pay_segs.push_back({{pay_blocks[i]}});
    }
    prp *prop = d.record(PROPORTION, prop_segs);
    for (size_t i = 0; i < c.shares.size(); ++i) prop->pr_segs[i]->pra_amount = c.shares[i];
    prp *sched = d.record(BALANCE_SCHED, sched_segs);
    prp *pay = d.record(CMO_PAY_CONCURRENT, pay_segs);
    // The modifier of a pay record is kept in pr_kind; ENFORCE there is what permits the move.
    pay->pr_kind = c.modifier;
    // Segments are moved within the given records, so the results are read back through the same
    // pay and sched pointers.
    rearrange_conc_rules(&d.deal, d.block(pay, nullptr, RuleBlockDeal::chain({prop, sched})));
    EXPECT_EQ(first_items(pay), c.pay_after) << c.what;
    // The three records stay aligned: each schedule segment still names its pay block.
    for (int32_t i = 0; i < pay->pr_nsegs; ++i)
      EXPECT_EQ(sched->pr_segs[i]->pra_next->pra_code, pay->pr_segs[i]->pra_code) << c.what;
  }
}

// The block numbers of a record's clean-up list, front first; the list is released.
std::vector<int32_t> take_cleanup(cmop deal, prp *r) {
  std::vector<int32_t> blocks;
  for (const prcleanup *c = r->pr_cleanup; c; c = c->next)
    blocks.push_back(*static_cast<const int32_t *>(c->block));
  // The numbers are copied out beforehand because the nodes are gone after this call.
  free_prp_cleanup(deal, r);
  EXPECT_EQ(r->pr_cleanup, nullptr);
  return blocks;
}

// Each part builds a rule, runs the pass and reads the list through take_cleanup(), which also
// releases it.
TEST(ConcurrentRules, CleanupListsNameTheBlocksPaidLast) {
  constexpr int32_t HOLD = PRA_CODE_ARGKEY_FIRST + ARGKEY_HOLD;
  RuleBlockDeal d;
  prp *conc = d.record(CMO_PAY_CONCURRENT, {{{3}}, {{4}}});
  conc->pr_kind = CMO_PRK_ENFORCE;
  payrule *first = d.block(conc);
  // Linked through pb_next, this block comes after the concurrent rule and pays block 4 once more.
  // Of 3 and 4 only 3 is then paid last by the first rule.
  first->pb_next = d.block(d.record(CMO_PAY_SEQUENTIAL, {{{4}}}));
  alter_enforce_conc_rules(&d.deal, first);
  EXPECT_EQ(take_cleanup(&d.deal, conc), std::vector<int32_t>{3})
      << "block 4 is paid again by a later block";
  // The HOLD is in the second segment only, yet block 3 of the first segment gets no clean-up
  // entry either: the record is left out as a whole.
  prp *held = d.record(CMO_PAY_CONCURRENT, {{{3}}, {{HOLD}, {PRA_CODE_SYMVAR_FIRST + 1}, {1}}});
  held->pr_kind = CMO_PRK_ENFORCE;
  alter_enforce_conc_rules(&d.deal, d.block(held));
  EXPECT_TRUE(take_cleanup(&d.deal, held).empty()) << "a HOLD leaves the rule without a list";
  // Block 1 stands in both segments and is listed twice, since duplicates are not merged. The
  // amounts in front of it do not enter the list. Unlike the concurrent records, this one is not
  // given ENFORCE.
  prp *twice = d.record(CMO_PAY_RATIO, {{{PRA_CODE_AMOUNT}, {1}}, {{PRA_CODE_AMOUNT}, {1}}});
  alter_enforce_conc_rules(&d.deal, d.block(twice));
  EXPECT_EQ(take_cleanup(&d.deal, twice), (std::vector<int32_t>{1, 1}));
}

// The deal-level steps on the hand-built deal: one section with one block paying A's first
// block, the other blocks' balances set per case.
struct DealChecks : RuleBlockDeal {
  paysect section;
  explicit DealChecks(int32_t level) : RuleBlockDeal(level) {
    section.ps_blocks = block(record(CMO_PAY_SEQUENTIAL, {{{1}}}));
    // The deal keeps a pointer to a member of this object, so a DealChecks must not be copied or
    // moved while its deal is in use.
    deal.items.rules.main = &section;
    // Marks every schedule as used so that the report on unreferenced schedules stays silent; the
    // test of that report clears the mark on one of them.
    for (cmo_sched &s : scheds) s.s_referenced = 1;
  }
};

TEST(DealLevelChecks, BlocksWhosePrincipalNoRulePays) {
  // The limit lies between the first two balances: 0.0004 counts as nothing, 0.0005 must be paid.
  // The last two cases have a clear balance of 100 and are excused by their flag alone.
  struct Case {
    const char *what;
    double balance;
    void (*change)(block &);
    bool fails;
  } cases[] = {
      {"0.0004", 0.0004, [](block &) {}, false},
      {"0.0005", 0.0005, [](block &) {}, true},
      {"notional", 100, [](block &b) { b.blk_notional = 1; }, false},
      {"OUTSIDE_OF_DEAL", 100, [](block &b) { b.blk_outside_of_deal = 1; }, false},
  };
  for (const Case &c : cases) {
    DealChecks d(0);
    // The fixture's only rule pays block 1, so whatever balance block 3 gets here is left unpaid.
    d.blk(3)->blk_origbal = c.balance;
    c.change(*d.blk(3));
    TakingTrap trap(&d.deal, true);
    cm_validate_rules(&d.deal, 0);
    // The block that is paid gets its mark in the failing case as well.
    EXPECT_EQ(d.blk(1)->blk_princ_paid_by_rules, 1) << c.what;
    EXPECT_EQ(first_message(trap),
              c.fails ? "Block declared, but its principal never paid by rules. " +
                            dbgname_from_blockno(&d.deal, 3)
                      : "")
        << c.what;
  }
  DealChecks classed(0);
  classed.blk(3)->blk_origbal = 100;
  // Block 3 has a balance of 100 that no rule names, and neither exempting flag is set. Membership
  // in the class is the only thing that keeps the message away.
  classed.add_class("SUB", {3});
  TakingTrap trap(&classed.deal, true);
  cm_validate_rules(&classed.deal, 0);
  EXPECT_TRUE(trap.messages.empty()) << "a block in a class is paid through its class";
}

TEST(DealLevelChecks, SchedulesNoRuleUses) {
  // The kind and the message are decided separately. A first value of 100.005 is near enough to
  // 100 to make a factor schedule, 99.98 is not; level 11 suppresses the message but the kind is
  // still set.
  struct Case {
    const char *what;
    int32_t level;
    double first;
    int32_t kind_after;
    bool reported;
  } cases[] = {
      {"100.005 becomes a factor schedule", 12, 100.005, 9151, true},
      {"99.98 keeps kind 0", 12, 99.98, 0, true},
      {"not reported below level 12", 11, 100.0, 9151, false},
  };
  for (const Case &c : cases) {
    DealChecks d(c.level);
    d.scheds[1].s_referenced = 0;
    d.scheds[1].s_values = {c.first};
    TakingTrap trap(&d.deal, true);
    cm_validate_rules(&d.deal, 0);
    EXPECT_EQ(d.scheds[1].s_kind, c.kind_after) << c.what;
    EXPECT_EQ(first_message(trap),
              c.reported ? "Schedule " + cm_sprintf_sched_name(&d.scheds[1]) +
                               " never referenced by any pay rule. If by formula, use DECLARE "
                               "after !Schedule line "
                         : "")
        << c.what;
  }
  DealChecks used(12);
  // The constructor left this schedule marked as referenced. Its value of 100.0 would turn an
  // unused schedule into kind 9151, so 9150 surviving shows that used ones are skipped.
  used.scheds[1].s_kind = 9150;
  used.scheds[1].s_values = {100.0};
  cm_validate_rules(&used.deal, 0);
  EXPECT_EQ(used.scheds[1].s_kind, 9150) << "a schedule already used keeps its kind";
}

TEST(DealLevelChecks, CouponCapPaybackIsALightCheck) {
  // The two levels stand on either side of the limit: the same deal is silent at 19 and reported
  // at 20.
  for (int32_t level : {19, 20}) {
    DealChecks d(level);
    classp c = d.add_class("SENIOR", {1});
    c->class_shortfalls_payback[4] = 1; // COUPONCAP TRUE
    // Class setting, deal-wide flag and the block's cap rate are set together, while the fixture's
    // one rule pays block 1 by plain SEQUENTIAL and leaves the cap shortfall without a payrule.
    d.deal.blocks.cmo_has_cpncap = 1;
    d.blk(1)->blk_cdu_couponcap_rate = 7.0;
    TakingTrap trap(&d.deal, true);
    cm_validate_rules(&d.deal, 0);
    EXPECT_EQ(first_message(trap),
              level == 20 ? dbgname_from_blockno(&d.deal, 1) +
                                " has SHORTFALL_PAYBACK COUPONCAP but without payrule to pay it"
                          : "")
        << level;
  }
}

TEST(DealLevelChecks, CoversOfPaidDownTranchesNeedAPayback) {
  struct Case {
    const char *what;
    std::vector<int32_t> for_list; // PRINCIPAL_LOSS covered FOR these blocks; empty: all
    int32_t level;
    bool reported;
  } cases[] = {
      {"covered for every block", {}, 12, true},
      {"a FOR list that holds block 3", {3}, 12, true},
      {"a FOR list that leaves block 3 out", {1}, 12, false},
      {"not checked below level 12", {}, 11, false},
  };
  for (const Case &c : cases) {
    DealChecks d(c.level);
    d.blk(3)->blk_origbal = 0;
    classp sub = d.add_class("SUB", {3});
    // The setting is not a plain bool: 1 stands for TRUE, as in the coupon cap test, and 2 for
    // FALSE. The index selects the shortfall, and 2 is also the index used for the credit's cover
    // below.
    sub->class_shortfalls_payback[2] = 2; // PRINCIPAL_LOSS FALSE
    int dummy_formula = 0;
    // Only the fact that the pointer is set matters here. It refers to an int, so it must not be
    // evaluated as a formula and is cleared before the deal goes away.
    d.blk(3)->blk_paid_down_when_expr = reinterpret_cast<exprp>(&dummy_formula);
    cmo_credit credit;
    ItemModel::set_name(credit.cr_name, "RESERVE");
    uint8_t on_types[] = {CMO_ON_TRANCHE};
    int32_t on_numbers[] = {2}; // tranche B: block 3
    credit.cr_n_on = 1;
    credit.cr_on_types = on_types;
    credit.cr_on_numbers = on_numbers;
    credit.cr_covers_shortfalls[2] = 1;
    // A copy is needed because c is const and its data() would give a pointer to const. It must
    // live until the credit has been checked.
    std::vector<int32_t> for_list = c.for_list;
    credit.cr_n_shortfall_for[2] = static_cast<int32_t>(for_list.size());
    // No FOR list is expressed as count 0 with a null pointer, which means the cover holds for
    // every block.
    credit.cr_shortfall_for[2] = for_list.empty() ? nullptr : for_list.data();
    cmo_credit *credits[] = {&credit};
    d.deal.items.credits = credits;
    d.deal.items.n_credits = 1;
    TakingTrap trap(&d.deal, true);
    cm_validate_rules(&d.deal, 0);
    EXPECT_EQ(first_message(trap),
              c.reported ? " For deal CHECKS Credit enhancement RESERVE on tranche \"" +
                               dbgname_from_blockno(&d.deal, 3) +
                               "\" with PAID_DOWN_WHEN  COVERS PRINCIPAL_LOSS SHORTFALL with "
                               "SHORTFALL_PAYBACK = FALSE  "
                         : "")
        << c.what;
    // These fields point to locals of this loop body. The locals are destroyed before the deal, so
    // the pointers are cleared first to keep clean-up from following or freeing them.
    d.blk(3)->blk_paid_down_when_expr = nullptr;
    credit.cr_on_types = nullptr;
    credit.cr_on_numbers = nullptr;
    // The reference matters: a copy would leave the pointer to for_list in the credit.
    for (auto &v : credit.cr_shortfall_for) v = nullptr;
    d.deal.items.credits = nullptr;
    d.deal.items.n_credits = 0;
  }
}

// The block numbers of the first PAY record of the n-th rule block.
std::vector<int32_t> pay_items(cmop deal, int n) {
  const payrule *b = deal->items.rules.main->ps_blocks;
  // Counts from 0 and stops at the end of the list. An n past the last block leaves b null, and
  // the result is then empty.
  for (; b && n > 0; --n) b = b->pb_next;
  std::vector<int32_t> items;
  for (const prap *a = b && b->pb_pay ? b->pb_pay->pr_segs[0] : nullptr; a; a = a->pra_next)
    items.push_back(a->pra_code);
  return items;
}

TEST(RuleValidation, PlainDealOpensWithItsRulesResolved) {
  Opened o(kHead + kTranches + kCollat + kPlainRules);
  // An ASSERT rather than an EXPECT, because the lines below follow the deal pointer, which is
  // null after a refused open.
  ASSERT_NE(o.h, nullptr) << o.message();
  const cmop deal = o.deal();
  EXPECT_EQ(deal->cmo_no_payrules, 0);
  // A's two blocks take A's place in both rules; B and C follow unchanged.
  EXPECT_EQ(pay_items(deal, 0), (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(pay_items(deal, 1), (std::vector<int32_t>{1, 2, 3, 4}));
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next)
    EXPECT_EQ(b->blk_princ_paid_by_rules, 1) << "block " << b->blk_no;
  // Without a class tree a block without FROM rules gets no default source.
  EXPECT_EQ(deal->items.rules.main->ps_blocks->pb_from, nullptr);
}

// The interest rules of the opened deal leave their marks: every block's rule-paid interest
// level is 2, and block 3 (tranche B), named by a second interest rule, counts two.
TEST(RuleValidation, InterestRulesAreCountedByBlock) {
  Opened o(kHead + kTranches + kCollat +
           rules("PAY: INTEREST PRO_RATA(\"A\", \"B\", \"C\")\n---- MORE\n"
                 "PAY: MORE_INTEREST SEQUENTIAL(\"B\")",
                 "PAY: SEQUENTIAL(\"A\", \"B\", \"C\")"));
  ASSERT_NE(o.h, nullptr) << o.message();
  // Indexed by block number less one. A's blocks 1 and 2 and C's block 4 are named by the first
  // rule only; B's block 3 is named by both, so 1 + 1 = 2.
  const uint8_t count[] = {1, 1, 2, 1};
  for (blkp b = o.deal()->items.cmo_blkp_list; b; b = b->blk_next) {
    EXPECT_EQ(b->blk_rule_paid_int, 2) << "block " << b->blk_no;
    EXPECT_EQ(b->blk_explicit_int_rules, count[b->blk_no - 1]) << "block " << b->blk_no;
  }
}

// Validating the same rules again counts them afresh.
TEST(DealLevelChecks, InterestRuleCountsStartClear) {
  DealChecks d(0);
  // Turns the fixture's principal rule into an interest rule, so that block 1 has one explicit
  // interest rule to count.
  d.section.ps_blocks->pb_pay->pr_paywhat = CMO_PW_INTEREST;
  // With no principal rule left, a zero balance keeps these blocks below the limit at which unpaid
  // principal is reported.
  d.blk(2)->blk_origbal = d.blk(3)->blk_origbal = d.blk(4)->blk_origbal = 0;
  // Both passes use the same deal. If the count were not cleared at the start, the second pass
  // would find 2.
  for (int pass = 0; pass < 2; ++pass) {
    TakingTrap trap(&d.deal, true);
    cm_validate_rules(&d.deal, 0);
    EXPECT_EQ(d.blk(1)->blk_explicit_int_rules, 1) << "pass " << pass;
  }
}

TEST(RuleValidation, ChangedDealsEndWithTheirMessage) {
  // Proportions are written 60.0; 35.0 because the decimal point makes them amounts; a bare 60 is
  // read as a block number, as the following case shows. A#3 fails because tranche A has two
  // blocks.
  struct Case {
    const char *why;
    std::string rules;
    const char *message;
  } cases[] = {
      {"block 4 (C) never paid principal",
       rules("PAY: INTEREST PRO_RATA(\"A\", \"B\", \"C\")", "PAY: SEQUENTIAL(\"A\", \"B\")"),
       "Block declared, but its principal never paid by rules. C"},
      {"an unknown tranche",
       rules("PAY: INTEREST PRO_RATA(\"A\", \"B\", \"C\")", "PAY: SEQUENTIAL(\"A\", \"Z\", \"C\")"),
       "Bad tranche name in pay rule argument Z "},
      {"a block component past the tranche's blocks",
       rules("PAY: INTEREST PRO_RATA(\"A\", \"B\", \"C\")",
             "PAY: SEQUENTIAL(\"A#3\", \"A\", \"B\", \"C\")"),
       "Bad block component index number A#3"},
      {"semicolons in a sequential rule",
       rules("PAY: INTEREST PRO_RATA(\"A\", \"B\", \"C\")", "PAY: SEQUENTIAL(\"A\"; \"B\", \"C\")"),
       "Rule doesn't allow semicolons."},
      {"a concurrent rule of one segment",
       rules("PAY: INTEREST CONCURRENT_PAY(\"A\", \"B\", \"C\")",
             "PAY: SEQUENTIAL(\"A\", \"B\", \"C\")"),
       "Rule requires at least one semicolon."},
      {"proportions summing to 95",
       rules("PAY: INTEREST PRO_RATA(\"A\", \"B\", \"C\")",
             "SUBJECT TO: PROPORTION(60.0; 35.0)\nPAY: PRO_RATA(\"A\"; \"B\", \"C\")"),
       "PROPORTIONs check do not sum to 100%. Sum is 95.00000000"},
      {"proportions of whole numbers name blocks",
       rules("PAY: INTEREST PRO_RATA(\"A\", \"B\", \"C\")",
             "SUBJECT TO: PROPORTION(60; 40)\nPAY: PRO_RATA(\"A\"; \"B\", \"C\")"),
       "Bad block# 60"},
      {"a RETURN that no goto calls",
       rules("PAY: INTEREST PRO_RATA(\"A\", \"B\", \"C\")\nGOTO RETURN",
             "PAY: SEQUENTIAL(\"A\", \"B\", \"C\")"),
       "For \"goto: RETURN\" for payrule segment(s) labeled: INTEREST \"calling goto\" not found "},
      {"a goto to a label that no block has",
       rules("PAY: INTEREST PRO_RATA(\"A\", \"B\", \"C\")\nGOTO LATER",
             "PAY: SEQUENTIAL(\"A\", \"B\", \"C\")"),
       "For \"goto:\" rule label: LATER not found "},
  };
  for (const Case &c : cases) {
    Opened o(kHead + kTranches + kCollat + c.rules);
    EXPECT_EQ(o.h, nullptr) << c.why;
    // The text is searched for rather than compared, so the expected message may stand within a
    // longer one.
    EXPECT_NE(o.message().find(c.message), std::string::npos) << c.why << ": " << o.message();
  }
}

TEST(DealLevelChecks, CreditDealBlocksLeftToRulesWriteDownMarkTheirTranches) {
  // In a credit deal, block 1 of a class that writes down by rules gets the no-write-down mark
  // and passes it to its tranche A; blocks of no such class, and any other deal, stay unmarked.
  for (bool credit : {false, true}) {
    DealChecks d(0);
    // Only this class writes down by rules. SUB, added next, is the counterexample: its block 3
    // must stay unmarked even in a credit deal.
    d.add_class("SENIOR", {1})->class_writedown_bal = CMO_WDBAL_RULES;
    d.add_class("SUB", {3});
    d.deal.hdr.credit_deal = credit;
    TakingTrap trap(&d.deal, true);
    cm_validate_rules(&d.deal, 0);
    EXPECT_EQ(first_message(trap), "") << credit;
    EXPECT_EQ(d.blk(1)->blk_no_writedown, credit ? 1 : 0);
    // Block 2 is in neither of the classes added above.
    EXPECT_EQ(d.blk(2)->blk_no_writedown, 0);
    EXPECT_EQ(d.blk(3)->blk_no_writedown, 0);
    EXPECT_EQ(d.blk(1)->blk_trp->t_no_writedown, credit ? 1 : 0);
    EXPECT_EQ(d.blk(3)->blk_trp->t_no_writedown, 0);
    // Marking the block leaves the block-level change flag at 0; the change passed on to the
    // tranche is what sets its own flag.
    EXPECT_EQ(d.deal.blocks.cmo_blk_no_wd_changed, 0);
    EXPECT_EQ(d.deal.blocks.cmo_t_no_wd_changed, credit ? 1 : 0);
  }
}

TEST(DealLevelChecks, TheWaterfallReportIsSetUpOnlyWhenSwitchedOn) {
  // With a ledger for the deal's collection account the report records the collections and
  // the interest on that cash; the rule's PAY SEQUENTIAL from its default source shows nothing.
  for (uint8_t on : {0, 1}) {
    DealChecks d(0);
    auto l = std::make_unique<wtrledger>();
    l->kind = CMO_LEDGER_COLLECTION;
    l->name = "Collection Acct";
    // Ownership of the ledger passes to the deal, and l is null from here on.
    d.deal.items.rules.wtr.ledgers.push_back(std::move(l));
    d.deal.items.rules.wtr.report_enabled = on;
    TakingTrap trap(&d.deal, true);
    cm_validate_rules(&d.deal, 0);
    EXPECT_EQ(first_message(trap), "") << int(on);
    EXPECT_EQ(d.deal.items.rules.wtr.window != nullptr, on == 1);
    // The two actions are the collections and the interest on that cash; the rule itself adds
    // none.
    EXPECT_EQ(d.deal.items.rules.wtr.n_actions, on ? 2 : 0);
    // Switched off, the report has no actions, so the first one may be read only when it is on.
    if (on) {
      EXPECT_STREQ(d.deal.items.rules.wtr.actions->from_text, "Collat");
    }
    EXPECT_EQ(d.section.ps_blocks->pb_pay->pr_wtrap, nullptr);
    // Called in both passes, including the one where no report was set up, and while the deal
    // still exists.
    cm_free_waterfall_report(&d.deal);
  }
}

} // namespace
