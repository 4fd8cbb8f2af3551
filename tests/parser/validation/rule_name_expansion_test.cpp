// The resolution of the names rule arguments keep after parsing, on a small hand-built deal:
// tranche A (blocks 1 to 3), M (4), B (5), class tranche P of kind 3 (blocks 6, 7), class
// SENIOR, group G1, schedule PAC.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "deal/items/item_model.h"
#include "deal/items/rule_record_builder.h"
#include "parser/rules/rule_records.h"
#include "parser/rules/rule_sections.h"
#include "parser/validation/rule_name_expansion.h"
#include "support/taking_trap.h"

namespace {

// Blocks are numbered through the tranches in the order they are added, so the expected items in
// the tests depend on this order and on the block counts.
struct NamesDeal : ItemModel, RuleRecordBuilder {
  explicit NamesDeal(int32_t level = 0) : ItemModel("", level) {
    deal.deal_name = "NAMES";
    add_tranche(1, "A", 3);
    add_tranche(2, "M", 1);
    add_tranche(3, "B", 1);
    add_tranche(4, "P", 2)->t_kind = CMO_TK_CLASS;
    // The total must equal the blocks of the four tranches: 3 + 1 + 1 + 2 = 7.
    build_vblocks(7);
    deal.items.cmo_nblocks = 7;
    // The first class added is item 1, the number a CLASS rule is expected to resolve SENIOR to.
    add_class("SENIOR", {1, 2, 3});
    add_group(0, "ALL");
    add_group(1, "G1");
    add_sched(1, "PAC", 0);
  }
  // A record of one segment whose arguments hold the given names.
  prp *named(uint8_t kind, std::initializer_list<const char *> names) {
    std::vector<Arg> seg;
    // One argument per name, each with the placeholder code 0. An expected item of 0 in the tests
    // therefore means that the name was left unresolved.
    for (size_t i = 0; i < names.size(); ++i) seg.push_back({0});
    prp *r = record(kind, {seg});
    prap *a = r->pr_segs[0];
    for (const char *n : names) {
      ItemModel::set_name(a->pra_trname, n);
      // With no tranche number set, the name is all the expansion has to go by; the tests then
      // look at the number and code it fills in.
      a->pra_trno = -1;
      a = a->pra_next;
    }
    return r;
  }
  // Releases the arguments the expansion inserted (the builder owns the others).
  void release_inserted(prp *r) {
    // The successor is read before the argument may be freed. The links are not repaired, so the
    // record's list must not be walked after this call; only the first segment is handled, as
    // named() builds just one.
    for (prap *a = r->pr_segs[0]; a;) {
      prap *next = a->pra_next;
      bool own = false;
      // Ownership is told by address: an argument that is not an element of the builder's args was
      // inserted by the expansion and has to be freed here.
      for (const prap &p : args) own = own || &p == a;
      if (!own) {
        // The long name hangs on the argument and must go first, while the pointer to it can still
        // be read.
        cmo_release(&deal, a->pra_longname);
        cmo_free_record(&deal, a);
      }
      a = next;
    }
  }
};

// The codes of the first segment in list order, so that a comparison covers both the values and
// the places where arguments were inserted.
std::vector<int32_t> items(const prp *r) {
  std::vector<int32_t> out;
  for (const prap *a = r->pr_segs[0]; a; a = a->pra_next) out.push_back(a->pra_code);
  return out;
}

// A becomes blocks 1, 2, 3 and B becomes 5, since block 4 belongs to M. Two arguments grow to
// four, with A's blocks staying ahead of B's.
TEST(NameExpansion, TranchesBecomeTheirBlocks) {
  NamesDeal d;
  prp *r = d.named(CMO_PAY_SEQUENTIAL, {"A", "B"});
  TakingTrap trap(&d.deal, true);
  expand_pra_trname(&d.deal, r, CMO_RS_PAY);
  EXPECT_TRUE(trap.messages.empty());
  EXPECT_EQ(items(r), (std::vector<int32_t>{1, 2, 3, 5}));
  for (const prap *a = r->pr_segs[0]; a; a = a->pra_next)
    if (a->pra_code <= 3) {
      // Inserted arguments carry the same name and tranche number as the one they came from, so a
      // later message can still name the tranche.
      EXPECT_STREQ(a->pra_trname.text, "A");
      EXPECT_EQ(a->pra_trno, 1);
    }
  // The expansion must not leave a rule's line number behind in the deal.
  EXPECT_EQ(d.deal.lineno, 0);
  d.release_inserted(r);
}

TEST(NameExpansion, NamesByRuleKind) {
  struct Case {
    const char *what;
    int32_t rule_type;
    uint8_t kind;
    bool classes;
    const char *name;
    // Code of the first argument only. A failed lookup leaves the placeholder 0, while the pseudo
    // tranche error still resolves P to its first block, 6.
    int32_t item;            // the resolved item
    const char *message;     // "" none
    // Rows without a level run at 0; the pseudo tranche rows give 9 and 10 to show both sides of
    // the limit.
    int32_t level = 0;
  } cases[] = {
      {"A#2", CMO_RS_PAY, CMO_PAY_SEQUENTIAL, false, "A#2", 2, ""},
      {"A#4 of three blocks", CMO_RS_PAY, CMO_PAY_SEQUENTIAL, false, "A#4", 0,
       "Bad block component index number A#4"},
      {"A#x reads the character as a digit", CMO_RS_PAY, CMO_PAY_SEQUENTIAL, false, "A#x", 0,
       "Bad block component index number A#x"},
      {"MEZZ reads as M", CMO_RS_PAY, CMO_PAY_SEQUENTIAL, false, "MEZZ", 4, ""},
      {"JUNIOR reads as B", CMO_RS_PAY, CMO_PAY_SEQUENTIAL, false, "JUNIOR", 5, ""},
      {"an unknown tranche", CMO_RS_PAY, CMO_PAY_SEQUENTIAL, false, "Z", 0,
       "Bad tranche name in pay rule argument Z "},
      {"a class in a SUBJECT TO rule", CMO_RS_SUBJECT, 3, false, "SENIOR", -1, ""},
      {"a class first in a COUPON rule", CMO_RS_PAY, CMO_PAY_COUPON, false, "SENIOR", -1, ""},
      {"a tranche in a COUPON rule", CMO_RS_PAY, CMO_PAY_COUPON, false, "B", 5, ""},
      {"a class in a CLASS rule", CMO_RS_PAY, CMO_PAY_SEQUENTIAL, true, "SENIOR", 1, ""},
      {"an unknown class", CMO_RS_PAY, CMO_PAY_SEQUENTIAL, true, "JUNK", 0,
       "Pay rule for classes:  no such class: JUNK"},
      {"SERVFEE names a group", CMO_RS_PAY, CMO_PAY_SERVFEE, false, "G1", 1, ""},
      {"SERVFEE with an unknown group", CMO_RS_PAY, CMO_PAY_SERVFEE, false, "G9", 0,
       "GROUP \"G9\" not defined"},
      {"BUY_COLLAT keeps its loan", CMO_RS_PAY, CMO_PAY_BUY_COLLAT, false, "LOAN7", 0, ""},
      {"a class tranche of two blocks in SEQUENTIAL", CMO_RS_PAY, CMO_PAY_SEQUENTIAL, false, "P",
       6, "Illegal pseudo tranche name in pay rule argument P ", 10},
      {"... below level 10", CMO_RS_PAY, CMO_PAY_SEQUENTIAL, false, "P", 6, "", 9},
      {"... in PRO_RATA", CMO_RS_PAY, CMO_PAY_PRO_RATA, false, "P", 6, "", 10},
      {"... in a WHEN rule", CMO_RS_WHEN, 0, false, "P", 6, "", 10},
      {"... in a FROM rule", CMO_RS_FROM, 5, false, "P", 6,
       "Illegal pseudo tranche name in pay rule argument P ", 10},
  };
  // The deal is rebuilt for each row, as the level is fixed in its constructor and the expansion
  // changes the argument list.
  for (const Case &c : cases) {
    NamesDeal d(c.level);
    prp *r = d.named(c.kind, {c.name});
    // The class mark decides which names are searched: SENIOR resolves to class 1 with it, and
    // JUNK is then reported as a missing class and not as a bad tranche.
    r->pr_class = c.classes;
    TakingTrap trap(&d.deal, true);
    expand_pra_trname(&d.deal, r, c.rule_type);
    EXPECT_EQ(trap.messages.empty() ? "" : trap.messages.front(), std::string(c.message))
        << c.what;
    EXPECT_EQ(r->pr_segs[0]->pra_code, c.item) << c.what;
    d.release_inserted(r);
  }
}

// Only the first argument of a COUPON may name a class (the action pays that class's blocks);
// a class named after it is no block of the rule.
TEST(NameExpansion, ACouponNamesAClassFirstOnly) {
  NamesDeal d;
  // SENIOR alone in a COUPON is accepted in the table above; here B holds the first place, so
  // SENIOR is looked up as a tranche and fails.
  prp *r = d.named(CMO_PAY_COUPON, {"B", "SENIOR"});
  TakingTrap trap(&d.deal, true);
  expand_pra_trname(&d.deal, r, CMO_RS_PAY);
  EXPECT_TRUE(trap.took("Bad tranche name in pay rule argument SENIOR "));
  d.release_inserted(r);
}

TEST(NameExpansion, ScheduleNamesAndCreditRulesLeftAlone) {
  NamesDeal d;
  // Both arguments end up as 1 but mean different things: PAC is schedule 1 and A#1 is block 1.
  prp *r = d.named(CMO_SUBJ_BALANCE_SCHED, {"PAC", "A#1"});
  // Marks the argument as a schedule name. The second argument has no such mark and is resolved as
  // a block.
  r->pr_segs[0]->pra_sched_named = 1;
  prp *bad = d.named(CMO_SUBJ_BALANCE_SCHED, {"NOPE"});
  bad->pr_segs[0]->pra_sched_named = 1;
  prp *credit = d.named(CMO_PAY_CREDIT_ENHANCEMENT, {"RESERVE"});
  TakingTrap trap(&d.deal, true);
  expand_pra_trname(&d.deal, r, CMO_RS_SUBJECT);
  EXPECT_EQ(items(r), (std::vector<int32_t>{1, 1}));
  expand_pra_trname(&d.deal, bad, CMO_RS_SUBJECT);
  // Comparing the whole list also proves that the good record before it raised nothing.
  EXPECT_EQ(trap.messages, std::vector<std::string>{"Bad schedule name in pay rule argument NOPE"});
  expand_pra_trname(&d.deal, credit, CMO_RS_PAY);
  // The code is still the placeholder, and the message count below shows that RESERVE was not
  // reported as an unknown tranche either.
  EXPECT_EQ(items(credit), std::vector<int32_t>{0}) << "the PAY checks resolve credit rules";
  EXPECT_EQ(trap.messages.size(), 1u);
}

TEST(NameExpansion, SubaccountsOfSubjectRules) {
  NamesDeal d;
  constexpr uint8_t SUBJ_SUBACCOUNT = 7;
  const int32_t V1 = PRA_CODE_SYMVAR_FIRST + 1, V2 = PRA_CODE_SYMVAR_FIRST + 2;
  payrule *none = d.rule_block();
  // A block without SUBJECT TO records is valid input and gives 0.
  EXPECT_EQ(cm_find_subaccount_in_subject_rule(&d.deal, none, 1), 0);
  payrule *b = d.rule_block();
  // Two segments: the first holds variables 1 and 2, the second holds 3. The function is asked
  // with the plain number, without PRA_CODE_SYMVAR_FIRST.
  b->pb_subject = d.record(SUBJ_SUBACCOUNT, {{{V1}, {V2}}, {{PRA_CODE_SYMVAR_FIRST + 3}}});
  EXPECT_EQ(cm_find_subaccount_in_subject_rule(&d.deal, b, 2), 1);
  EXPECT_EQ(cm_find_subaccount_in_subject_rule(&d.deal, b, 3), 0) << "only the first segment";
  // Only the subtype changes. Variable 1 is still in the first segment, so the 0 that follows can
  // come only from the kind of rule.
  b->pb_subject->pr_subtype = CMO_SUBJ_PROPORTION;
  EXPECT_EQ(cm_find_subaccount_in_subject_rule(&d.deal, b, 1), 0) << "only SUBACCOUNT rules";
}

} // namespace
