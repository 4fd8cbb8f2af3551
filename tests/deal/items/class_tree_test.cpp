// The top classes, the node numbers and the groups attached to the class nodes, on hand-built
// class trees.
#include "deal/items/class_tree.h"

#include <gtest/gtest.h>

#include "deal/items/item_model.h"
#include "support/taking_trap.h"

namespace {

// The document's numbering: top class A with ground subclasses B and C is 0/5 with 1/2 and 3/4,
// and the next top class starts at 6.
TEST(ClassTree, NodeNumbering) {
  ItemModel m;
  m.add_tranche(1, "T", 3);
  classp b = m.add_class("B", {1});
  classp c = m.add_class("C", {2});
  classp a = m.add_class("A", {1, 2}, {b, c});
  classp d = m.add_class("D", {3});
  cm_make_vtop_classes(&m.deal);
  create_node_numbering(&m.deal);
  struct Case {
    classp k;
    int32_t entry, exit, depth;
  } cases[] = {{a, 0, 5, 0}, {b, 1, 2, 1}, {c, 3, 4, 1}, {d, 6, 7, 0}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.k->class_name.text);
    EXPECT_EQ(k.k->class_tree_entry, k.entry);
    EXPECT_EQ(k.k->class_tree_exit, k.exit);
    EXPECT_EQ(k.k->class_tree_depth, k.depth);
  }
  cmo_release(&m.deal, m.deal.items.cmo_vtop_classes); // the class vector is the model's
}

// A combined class follows the trees of the classes it combines, whatever the declaration
// order; a combination that leads back to itself is refused.
TEST(ClassTree, TopClassesOrderCombinedClassesLast) {
  ItemModel m;
  m.add_tranche(1, "T", 2);
  classp comb = m.add_class("COMB", {2});
  classp x = m.add_class("X", {1});
  classp top = m.add_class("TOP", {1}, {x});
  comb->class_ncombine = 1;
  comb->class_vcombine = &x;
  cm_make_vtop_classes(&m.deal);
  ASSERT_EQ(m.deal.items.cmo_ntop_classes, 2);
  EXPECT_EQ(m.deal.items.cmo_vtop_classes[0], top) << "X's tree first";
  EXPECT_EQ(m.deal.items.cmo_vtop_classes[1], comb);

  // TOP now also combines COMB: adding COMB needs TOP, which needs COMB again.
  top->class_ncombine = 1;
  top->class_vcombine = &comb;
  TakingTrap trap(&m.deal);
  cm_make_vtop_classes(&m.deal);
  EXPECT_TRUE(trap.took("Class COMB has recursive COMBINE class relation"));
  EXPECT_EQ(m.deal.items.cmo_ntop_classes, 2) << "each class once, after the refusal";
  cmo_release(&m.deal, m.deal.items.cmo_vtop_classes); // the class vector is the model's
}

// Groups of class nodes: one group, a supergroup of several, the parent's group for a class
// without blocks, and the ROOTLIST children with their root-group groups.
TEST(ClassTree, AttachedGroups) {
  ItemModel m;
  m.add_group(0);
  m.add_group(1);
  m.add_group(2);
  group *g3 = m.add_group(3, "", CMO_GROUP_ORDINARY, {1, 2});
  m.assoc_below(g3, 1);
  m.assoc_below(g3, 2);
  m.add_tranche(1, "T1", 1, 1);
  m.add_tranche(2, "T2", 1, 2);
  classp one = m.add_class("ONE", {1});
  classp two = m.add_class("TWO", {2});
  classp empty = m.add_class("EMPTY", {});
  classp mid = m.add_class("MID", {1, 2}, {one, two});
  classp root = m.add_class("ROOT", {1, 2}, {mid, empty});
  cm_make_vtop_classes(&m.deal);
  EXPECT_EQ(cm_attach_groups_to_classes(&m.deal, nullptr), 0);
  EXPECT_EQ(one->class_groupno, 1);
  EXPECT_TRUE(one->class_single_group);
  EXPECT_EQ(two->class_groupno, 2);
  EXPECT_EQ(mid->class_groupno, 3) << "the smallest group holding 1 and 2";
  EXPECT_FALSE(mid->class_single_group);
  EXPECT_EQ(empty->class_groupno, 0) << "no block: the parent's group (0 while it is attached)";
  EXPECT_EQ(root->class_groupno, 0) << "groups 3 and 0: nothing smaller than the deal";
  cmo_release(&m.deal, m.deal.items.cmo_vtop_classes); // the class vector is the model's
}

// ROOTLIST children take the root group's listed groups (ROOT_LIST) or their positions (ROOT);
// a ROOT_LIST group listing fewer groups than the root has children is refused.
TEST(ClassTree, RootlistChildGroups) {
  struct Case {
    uint8_t kind;
    std::initializer_list<int16_t> listed;
    std::vector<int32_t> expected; // -1: refused
  } cases[] = {
      {CMO_ROOT_KIND_ROOT_LIST, {4, 7, 9}, {4, 7, 9}},
      {CMO_ROOT_KIND_ROOT, {4, 7, 9}, {1, 2, 3}},
      {CMO_ROOT_KIND_ROOT_LIST, {4, 7}, {4, 7, -1}},
  };
  for (const Case &c : cases) {
    ItemModel m;
    m.add_tranche(1, "T", 3);
    classp a = m.add_class("A", {1});
    classp b = m.add_class("B", {2});
    classp d = m.add_class("D", {3});
    classp root = m.add_class("ROOT", {1, 2, 3}, {a, b, d});
    m.deal.items.cmo_root_classp = root;
    m.deal.grp.cmo_root_group = m.add_group(10, "", CMO_GROUP_ORDINARY, c.listed);
    m.deal.grp.cmo_root_kind = c.kind;
    TakingTrap trap(&m.deal);
    std::vector<int32_t> got;
    for (int32_t i = 0; i < 3; ++i) got.push_back(cm_rootlist_child_group(&m.deal, i));
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(
        trap.took("ROOT_LIST root group lists 2 groups, but root class ROOT has 3 subclasses"),
        c.expected.back() < 0);
  }
}

} // namespace
