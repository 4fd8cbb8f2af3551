// The support basis groups of a deal, the support basis group of a group, the smallest
// supergroup of a list of groups, and the class look-ups of PRORATA_BY_GROUP and SUPPORT_BASIS
// formulas, on hand-built groups and classes.
#include "deal/items/support_groups.h"

#include <gtest/gtest.h>

#include "deal/items/item_model.h"

namespace {

// Groups 0 to 5, with 5 lying inside 3 and 4 made of 1 and 2.
struct GroupModel : ItemModel {
  // assoc_below takes 5 by number, as the record of group 5 is added only two lines later. Group 4
  // gets its members as a list instead, so the tests meet both ways in which one group can hold
  // another.
  GroupModel() {
    for (int32_t g = 0; g <= 2; ++g) add_group(g);
    assoc_below(add_group(3), 5);
    add_group(4, "", CMO_GROUP_ORDINARY, {1, 2});
    add_group(5);
  }
  // The deal only borrows the vector kept here. That vector is destroyed before the ItemModel
  // base, so a test clears the deal's pointer before its model goes.
  void list(std::initializer_list<int16_t> listed) {
    support.assign(listed);
    deal.items.cmo_support_basis_groups = support.data();
    deal.items.cmo_nsupport_basis_groups = static_cast<int16_t>(support.size());
  }
  std::vector<int16_t> support;
};

// The result depends on the order of the list as well as on its groups: {0, 3, 5} gives {0}, while
// the same groups as {0, 5, 3} give {3}. With with_basis 1 the whole list comes back, even for
// basis 5, which without it gives group 0 alone.
TEST(SupportGroups, SupportBasisGroups) {
  struct Case {
    uint16_t basis;
    std::initializer_list<int16_t> listed;
    int with_basis;
    std::vector<int32_t> expected;
  } cases[] = {
      {2, {0, 3, 5}, 0, {0}}, // 5 lies in 3: 5 goes
      {2, {0, 1, 2}, 0, {0}}, // nothing but 0 removed: 0 alone
      {2, {5, 3}, 0, {3}},
      {2, {0, 5, 3}, 0, {3}}, // a group other than 0 went, so 0 does not come back
      {2, {1, 2}, 0, {1, 2}},
      {5, {3, 5}, 0, {0}}, // no GROUP bit
      {5, {0, 3, 5}, 1, {0, 3, 5}},
  };
  for (const Case &c : cases) {
    GroupModel m;
    m.deal.credit_model.cmo_credit_support_basis = c.basis;
    m.list(c.listed);
    EXPECT_EQ(cmo_get_support_basis_groups(&m.deal, c.with_basis), c.expected);
    m.deal.items.cmo_support_basis_groups = nullptr;
  }
}

TEST(SupportGroups, SupportGroupAndSupergroup) {
  GroupModel m;
  m.list({3, 4});
  EXPECT_EQ(cm_get_support_groupno(&m.deal, 5), 3) << "the listed group holding it";
  EXPECT_EQ(cm_get_support_groupno(&m.deal, 4), 4) << "listed itself";
  EXPECT_EQ(cm_get_support_groupno(&m.deal, 1), 4);
  EXPECT_EQ(cm_get_support_groupno(&m.deal, 0), 0) << "held by none";
  // The supergroup look-ups below run without a support list; they depend on the groups alone.
  m.deal.items.cmo_support_basis_groups = nullptr;

  const int32_t one_two[] = {1, 2}, five[] = {5}, one_five[] = {1, 5};
  // Group 0 is the answer when nothing narrower fits, so getting 4 here shows that the narrowest
  // holder wins.
  EXPECT_EQ(cm_find_smallest_supergroup(&m.deal, one_two, 2, 0), 4);
  EXPECT_EQ(cm_find_smallest_supergroup(&m.deal, five, 1, 0), 5) << "a group is its own";
  EXPECT_EQ(cm_find_smallest_supergroup(&m.deal, one_five, 2, 0), 0) << "no group holds both";
  // Group 3 holds neither 1 nor 2, so the search falls back to the limit it was given and does not
  // return 4, which lies outside it.
  EXPECT_EQ(cm_find_smallest_supergroup(&m.deal, one_two, 2, 3), 3) << "outside `within`";
  // A count of 0 gives group 0 even with a limit of 3, so an empty list does not take the fallback
  // of the line above.
  EXPECT_EQ(cm_find_smallest_supergroup(&m.deal, one_two, 0, 3), 0);
}

TEST(SupportGroups, ProrataByGroupAndFormulaClasses) {
  ItemModel m;
  m.add_tranche(1, "T", 2);
  classp leaf = m.add_class("LEAF", {1});
  classp mid = m.add_class("MID", {1}, {leaf});
  classp pbg = m.add_class("PBG", {1}, {mid});
  classp other = m.add_class("OTHER", {2});
  classp root = m.add_class("ROOT", {1, 2}, {pbg, other});
  m.deal.items.cmo_root_classp = root;
  pbg->class_writedown_bal = CMO_WDBAL_PRORATA_BY_GROUP;
  // The answer is the child of PBG on the way down to LEAF, not PBG, which carries the setting,
  // nor LEAF itself.
  EXPECT_EQ(cm_class_find_prorata_by_group_class(&m.deal, leaf), mid);
  EXPECT_EQ(cm_class_find_prorata_by_group_class(&m.deal, other), nullptr);
  EXPECT_EQ(cm_class_belongs_prorata_by_group(&m.deal, leaf), 1);
  EXPECT_EQ(cm_class_belongs_prorata_by_group(&m.deal, pbg), 1);
  EXPECT_EQ(cm_class_belongs_prorata_by_group(&m.deal, other), 0);
  pbg->class_flags |= CMO_CLF_GROUP_EXCEPT;
  EXPECT_EQ(cm_class_belongs_prorata_by_group(&m.deal, leaf), 0) << "a support balance";

  char formula[] = "f";
  mid->class_support_basis_expr = formula;
  EXPECT_EQ(cmo_get_support_formula_source_class(&m.deal, leaf, 1), mid) << "an ancestor's";
  EXPECT_EQ(cmo_get_support_formula_source_class(&m.deal, pbg, 1), nullptr);
  // The last argument turns the search round: with 1 it looks at the class's ancestors, with 0 PBG
  // finds the formula below itself in MID.
  EXPECT_EQ(cmo_get_support_formula_source_class(&m.deal, pbg, 0), mid) << "its first subclass";
  mid->class_support_basis_expr = nullptr;
}

} // namespace
