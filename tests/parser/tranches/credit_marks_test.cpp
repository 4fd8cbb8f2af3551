// The credit-enhancement marks on a small hand-built item model: what marking a group, block,
// class or tranche reaches, when a compound group counts as covered through its constituents,
// SUPPORT_CREDITS down a class tree, and the number errors coming back without a mark.
#include "parser/tranches/credit_marks.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "deal/items/classes.h"
#include "deal/items/credits.h"
#include "deal/items/item_model.h"
#include "support/taking_trap.h"

namespace {

// Two credits (0 and 1); groups 1 = {2, 3} with the subset group 4 over it, 2, 3, 5 alone,
// 6 = {7} and 7 = {6} listing each other; tranche T of blocks 1 and 2, tranche U of block 3;
// classes A (block 1), B (block 2) under P, and C (block 3).
struct MarkDeal : ItemModel {
  std::deque<cmo_credit> credit_records;
  std::vector<credp> credit_list;
  trp t = add_tranche(1, "T", 2);
  trp u = add_tranche(2, "U", 1);
  classp a = add_class("A", {1});
  classp b = add_class("B", {2});
  classp p = add_class("P", {}, {a, b});
  classp c = add_class("C", {3});
  char subset_formula[1] = {}; // stands for the subset group's formula; never evaluated

  MarkDeal() : ItemModel("", 0) {
    for (const char *name : {"RF", "FG"}) {
      cmo_credit &cr = credit_records.emplace_back();
      cr.cr_number = static_cast<int32_t>(credit_list.size());
      set_name(cr.cr_name, name);
      credit_list.push_back(&cr);
    }
    deal.items.credits = credit_list.data();
    deal.items.n_credits = 2;
    add_group(0);
    group *g1 = add_group(1, "", CMO_GROUP_ORDINARY, {2, 3});
    add_group(2)->gp_nparents = 1;
    add_group(3)->gp_nparents = 1;
    group *g4 = add_group(4, "", CMO_GROUP_SUBSET, {1});
    g4->gp_formula = subset_formula;
    g1->gp_nsubsetgroups = 1;
    g1->gp_vsubsetgroups = cmo_alloc_vector<int16_t>(&deal, 1);
    g1->gp_vsubsetgroups[0] = 4;
    add_group(5);
    add_group(6, "", CMO_GROUP_ORDINARY, {7})->gp_nparents = 1;
    add_group(7, "", CMO_GROUP_ORDINARY, {6})->gp_nparents = 1;
  }
  ~MarkDeal() {
    deal.v_groups[4]->gp_formula = nullptr;
    deal.items.credits = nullptr;
    deal.items.n_credits = 0;
  }

  group *g(int32_t no) { return deal.v_groups[no]; }
  int run(const std::function<void()> &f) { return land(f); }
};

// The marks of credit k on a vector, "-" for no vector.
std::string marks(const uint8_t *v, int32_t k) { return v ? std::to_string(v[k]) : "-"; }

std::string group_marks(MarkDeal &d, int32_t k) {
  std::string out;
  for (int32_t n = 0; n <= 7; ++n) out += marks(d.g(n)->grp_credit_enhanced, k);
  return out;
}

std::string block_marks(MarkDeal &d, int32_t k) {
  std::string out;
  for (int32_t n = 1; n <= 3; ++n) out += marks(d.blk(n)->blk_credit_enhanced, k);
  return out;
}

std::string class_marks(MarkDeal &d, int32_t k) {
  std::string out;
  for (classp c : {d.a, d.b, d.p, d.c}) out += marks(c->class_credit_enhanced, k);
  return out;
}

} // namespace

// What one mark reaches, for credit 1; credit 0 stays clear wherever a vector was made.
TEST(CreditMarks, EntityMarksReach) {
  struct Case {
    int32_t kind, number;
    const char *groups, *blocks, *classes, *tranches; // groups 0-7, blocks 1-3, A B P C, T U
    const char *reason;
  } cases[] = {
      {CMO_MARK_GROUP, 1, "-1111---", "---", "----", "--",
       "a group marks its constituents and the subset group over it"},
      {CMO_MARK_GROUP, 4, "----1---", "---", "----", "--",
       "a subset group marks itself, not the group it draws its loans from"},
      {CMO_MARK_GROUP, 6, "------11", "---", "----", "--",
       "groups that list each other are marked once each"},
      {CMO_MARK_BLOCK, 2, "--------", "-2-", "----", "--", "a block alone"},
      {CMO_MARK_CLASS, 3, "--------", "---", "333-", "--",
       "a class marks its subclasses, not its blocks"},
      {CMO_MARK_CLASS, 1, "--------", "---", "3---", "--", "a ground class"},
      {CMO_MARK_TRANCHE, 1, "--------", "22-", "----", "4-", "a tranche marks its blocks"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reason);
    MarkDeal d;
    ASSERT_EQ(d.run([&] { cm_mark_entity_credit_enhanced(&d.deal, 1, c.kind, c.number); }), 0)
        << d.msg();
    EXPECT_EQ(group_marks(d, 1), c.groups);
    EXPECT_EQ(block_marks(d, 1), c.blocks);
    EXPECT_EQ(class_marks(d, 1), c.classes);
    EXPECT_EQ(marks(d.t->t_credit_enhanced, 1) + marks(d.u->t_credit_enhanced, 1), c.tranches);
    for (const std::string &s : {group_marks(d, 0), block_marks(d, 0), class_marks(d, 0)})
      EXPECT_EQ(s.find_first_not_of("-0"), std::string::npos) << s;
  }
}

// A vector holds a slot for every credit: marking the last credit writes inside it, and a credit
// number outside the deal's credits marks nothing.
TEST(CreditMarks, CreditNumbersOutsideTheDealMarkNothing) {
  MarkDeal d;
  for (int32_t k : {-1, 2, 7})
    ASSERT_EQ(d.run([&] { cm_mark_entity_credit_enhanced(&d.deal, k, CMO_MARK_BLOCK, 1); }), 0);
  EXPECT_EQ(d.blk(1)->blk_credit_enhanced, nullptr);
  EXPECT_EQ(cm_set_group_subgroup_enhanced(&d.deal, d.g(1), 2), 0);
  EXPECT_EQ(d.g(1)->grp_credit_enhanced, nullptr);
}

// An entity number that names no record is the number error; when a trap takes it the mark is
// not made and the walk goes on.
TEST(CreditMarks, MissingEntitiesAreNumberErrors) {
  struct Case {
    int32_t kind, number;
    const char *message;
  } cases[] = {
      {CMO_MARK_GROUP, 9, "can't find GROUP# 9 "},
      {CMO_MARK_BLOCK, 9, "CMO_BLOCKNO_P: vblocks==NULL, blk# not found"},
      {CMO_MARK_CLASS, 9, "Bad class# 9 "},
      {CMO_MARK_TRANCHE, 9, "CMO_TRANCHENO_P: vtranches==NULL, trno not found"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    MarkDeal d;
    EXPECT_NE(d.run([&] { cm_mark_entity_credit_enhanced(&d.deal, 0, c.kind, c.number); }), 0);
    EXPECT_NE(d.msg().find(c.message), std::string::npos) << d.msg();
    MarkDeal taken;
    TakingTrap trap(&taken.deal);
    ASSERT_EQ(taken.run([&] {
      cm_mark_entity_credit_enhanced(&taken.deal, 0, c.kind, c.number);
      cm_mark_entity_credit_enhanced(&taken.deal, 0, CMO_MARK_BLOCK, 3);
    }),
              0)
        << taken.msg();
    EXPECT_TRUE(trap.took(c.message));
    EXPECT_EQ(block_marks(taken, 0), "--2") << "the next mark is made";
  }
}

// A compound group counts as covered when every constituent does, and is marked with the subset
// groups over it; one uncovered constituent leaves it unmarked. A subset group is not asked for
// its constituents; groups that list each other do not count; the root group of a ROOTLIST deal
// is marked but reported as not covered.
TEST(CreditMarks, CompoundGroupsCountThroughTheirConstituents) {
  struct Case {
    std::vector<int32_t> covered; // groups marked before the question
    int32_t asked;
    bool rootlist;
    int expected;
    const char *groups; // marks of groups 0-7 afterwards
    const char *reason;
  } cases[] = {
      {{2, 3}, 1, false, 1, "-1111---", "both constituents covered"},
      {{2}, 1, false, 0, "--1-----", "one constituent uncovered"},
      {{}, 5, false, 0, "--------", "no constituents"},
      {{5}, 5, false, 1, "-----1--", "marked already"},
      {{}, 4, false, 1, "----1---", "a subset group over its constituent"},
      {{}, 6, false, 0, "--------", "groups listing each other"},
      {{2, 3}, 1, true, 0, "-1111---", "the ROOTLIST root group"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reason);
    MarkDeal d;
    for (int32_t n : c.covered) cm_mark_entity_credit_enhanced(&d.deal, 1, CMO_MARK_GROUP, n);
    if (c.rootlist) {
      d.deal.items.cmo_root_classp = d.p;
      d.p->class_distrib_class = CMO_DISTRIB_ROOTLIST;
      d.deal.grp.cmo_root_group = d.g(1);
    }
    int result = -1;
    ASSERT_EQ(d.run([&] { result = cm_set_group_subgroup_enhanced(&d.deal, d.g(c.asked), 1); }),
              0)
        << d.msg();
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(group_marks(d, 1), c.groups);
  }
}

// SUPPORT_CREDITS marks the class that lists the credit and its subtree, wherever it is in the
// tree, for that credit only.
TEST(CreditMarks, SupportCreditsGoDownTheTree) {
  MarkDeal d;
  cmo_class root;
  classp subs[] = {d.p, d.c};
  root.class_no = 5;
  root.class_nsub = 2;
  root.class_vsub = subs;
  credp listed[] = {d.credit_list[1]};
  d.p->class_nsupport_credits = 1;
  d.p->class_vsupport_credits = listed;
  ASSERT_EQ(d.run([&] { cm_propagate_support_credits(&d.deal, &root); }), 0) << d.msg();
  EXPECT_EQ(class_marks(d, 1), "333-");
  EXPECT_EQ(class_marks(d, 0), "000-");
  EXPECT_EQ(root.class_credit_enhanced, nullptr);
  d.p->class_nsupport_credits = 0;
  d.p->class_vsupport_credits = nullptr;
}
