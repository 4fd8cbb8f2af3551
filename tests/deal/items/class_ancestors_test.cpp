// Ancestry in a small class tree: ROOT over P (over A and B) and C; D stands alone.
#include "deal/items/class_ancestors.h"

#include <gtest/gtest.h>

#include <vector>

#include "deal/items/item_model.h"

namespace {

// Members are initialised in declaration order, and add_class takes the finished children. A class
// must therefore stay declared below its children: A and B before P, P and C before ROOT.
struct TreeDeal : ItemModel {
  classp a = add_class("A", {});
  classp b = add_class("B", {});
  classp p = add_class("P", {}, {a, b});
  classp c = add_class("C", {});
  classp root = add_class("ROOT", {}, {p, c});
  classp d = add_class("D", {});
};

} // namespace

// The supposed ancestor is the first argument. A class counts as its own ancestor, and a null
// ancestor gives 0.
TEST(ClassAncestors, IsAncestor) {
  TreeDeal t;
  struct Case {
    classp a, c;
    int expected;
  } cases[] = {
      {t.a, t.a, 1}, {t.p, t.a, 1}, {t.root, t.b, 1}, {t.a, t.p, 0},
      {t.c, t.a, 0}, {t.d, t.a, 0}, {nullptr, t.a, 0},
  };
  for (const Case &k : cases)
    EXPECT_EQ(cm_class_is_ancestor(k.a, k.c), k.expected)
        << (k.a ? k.a->class_name.text : "NULL") << " of " << k.c->class_name.text;
}

// The answer may be a member of the list itself: P and A give P. An empty list, or classes from
// separate trees such as A and D, give null.
TEST(ClassAncestors, SmallestSuperclass) {
  TreeDeal t;
  struct Case {
    std::vector<classp> list;
    classp expected;
  } cases[] = {
      {{t.a, t.b}, t.p},  {{t.a, t.c}, t.root}, {{t.p, t.a}, t.p},
      {{t.a}, t.a},       {{}, nullptr},         {{t.a, t.d}, nullptr},
  };
  for (const Case &k : cases)
    EXPECT_EQ(cm_find_smallest_superclassp(&t.deal, k.list.data(),
                                           static_cast<int32_t>(k.list.size())),
              k.expected);
}
