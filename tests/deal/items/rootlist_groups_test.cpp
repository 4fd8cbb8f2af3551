// Root-list groups of a deal whose top class distributes by ROOTLIST over two
// members: on a ROOT_LIST root (group 9 of pools 5 and 6) a group is one when
// its first pool is the root's first, on another root when its number is not
// above the member count.
#include "deal/items/rootlist_groups.h"

#include <gtest/gtest.h>

#include "deal/items/classes.h"
#include "deal/items/group_fields.h"
#include "deal/items/item_model.h"

TEST(RootlistGroups, ByRootKind) {
  ItemModel m("", 0);
  m.add_group(1, "A", CMO_GROUP_ORDINARY, {5});
  m.add_group(2, "B", CMO_GROUP_ORDINARY, {6, 5});
  m.add_group(3, "C");
  group *root = m.add_group(9, "R", CMO_GROUP_ORDINARY, {5, 6});
  EXPECT_FALSE(cm_is_rootlist_group(&m.deal, 1)) << "no top class";
  classp a = m.add_class("A", {}), b = m.add_class("B", {});
  classp top = m.add_class("TOP", {}, {a, b});
  m.deal.items.cmo_root_classp = top;
  EXPECT_FALSE(cm_is_rootlist_group(&m.deal, 1))
      << "the top class is not of the ROOTLIST kind";
  top->class_distrib_class = CMO_DISTRIB_ROOTLIST;
  struct Case {
    uint8_t root_kind;
    int32_t groupno;
    bool rootlist;
  } cases[] = {
      {CMO_ROOT_KIND_ROOT, 0, false},      {CMO_ROOT_KIND_ROOT, 1, true},
      {CMO_ROOT_KIND_ROOT, 2, true},       {CMO_ROOT_KIND_ROOT, 3, false},
      {CMO_ROOT_KIND_ROOT_LIST, 1, true},  {CMO_ROOT_KIND_ROOT_LIST, 2, false},
      {CMO_ROOT_KIND_ROOT_LIST, 3, false}, {CMO_ROOT_KIND_ROOT_LIST, 7, false},
  };
  m.deal.grp.cmo_root_group = root;
  for (const Case &c : cases) {
    m.deal.grp.cmo_root_kind = c.root_kind;
    EXPECT_EQ(cm_is_rootlist_group(&m.deal, c.groupno), c.rootlist)
        << "root kind " << int(c.root_kind) << ", group " << c.groupno;
  }
  m.deal.grp.cmo_root_group = nullptr;
  m.deal.grp.cmo_root_kind = CMO_ROOT_KIND_ROOT_LIST;
  EXPECT_FALSE(cm_is_rootlist_group(&m.deal, 1))
      << "a ROOT_LIST kind without its root group";
  m.deal.items.cmo_root_classp = nullptr;
}
