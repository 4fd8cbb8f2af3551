// Growable sets of texts.
#include "deal/items/text_sets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deal/items/item_model.h"

namespace {

TEST(TextSets, EachTextIsKeptOnceInFirstOrder) {
  ItemModel m;
  char **names = nullptr;
  int32_t n = 0;
  std::vector<int32_t> added;
  // Five texts past a start room of 2: the vector grows, equal texts are not added again.
  for (const char *t : {"B", "A", "B", "C", "a", "A"})
    added.push_back(cm_add_unique_string_to_vector(&m.deal, &names, &n, t, 2));
  EXPECT_EQ(added, (std::vector<int32_t>{1, 1, 0, 1, 1, 0}));
  ASSERT_EQ(n, 4);
  std::vector<std::string> kept(names, names + n);
  EXPECT_EQ(kept, (std::vector<std::string>{"B", "A", "C", "a"})) << "texts compare exactly";
  for (int32_t i = 0; i < n; ++i) cmo_release(&m.deal, names[i]);
  cmo_release(&m.deal, names);
}

} // namespace
