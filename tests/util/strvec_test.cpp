// Tests of the growable text vector: growth steps, removal by pointer and by text, the two
// releases, and the joining of text lists. A counting allocator hook checks that every block
// taken through the context is given back with the size it was taken with.
#include "util/strvec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>

#include "support/tracking_hook.h"

namespace {


struct StrvTest : ::testing::Test {
  TrackingHook hook;
  orvexsys_hooks hooks{TrackingHook::fcn, &hook};
  orvexsys ctx{nullptr, nullptr, &hooks};
  void TearDown() override {
    EXPECT_TRUE(hook.live.empty()) << hook.live.size() << " blocks not released";
    EXPECT_EQ(hook.size_mismatches, 0);
  }
};

TEST_F(StrvTest, GrowsByTwiceTheCapacityPlusTwenty) {
  strv *v = orvexsys_strv_init(0, &ctx);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->count, 0);
  EXPECT_EQ(v->capacity, 0);
  EXPECT_EQ(v->growth_step, 20);
  EXPECT_EQ(v->array[0], nullptr);
  char texts[141][8];
  struct Step {
    int32_t adds_so_far, capacity;
  } steps[] = {{1, 20}, {20, 20}, {21, 60}, {60, 60}, {61, 140}, {141, 300}};
  int32_t added = 0;
  for (const Step &s : steps) {
    for (; added < s.adds_so_far; ++added) {
      std::snprintf(texts[added], sizeof texts[added], "t%d", added);
      orvexsys_strv_add(v, texts[added], &ctx);
    }
    EXPECT_EQ(v->capacity, s.capacity) << "after " << added << " additions";
    EXPECT_EQ(v->count, added);
    EXPECT_EQ(v->array[v->count], nullptr) << "NULL after the last entry";
  }
  for (int32_t i = 0; i < added; ++i) EXPECT_EQ(v->array[i], texts[i]) << "pointers, not copies";
  orvexsys_strv_free(&v, &ctx);
  EXPECT_EQ(v, nullptr);
}

TEST_F(StrvTest, NegativeCapacityCountsAsZero) {
  strv *v = orvexsys_strv_init(-5, &ctx);
  EXPECT_EQ(v->capacity, 0);
  orvexsys_strv_free(&v, &ctx);
  strv *absent = nullptr;
  orvexsys_strv_free(&absent, &ctx);
  orvexsys_strv_free(nullptr, &ctx);
  orvexsys_strv_free_str(&absent, &ctx);
}

TEST_F(StrvTest, RemoveByPointerAndByText) {
  strv *v = orvexsys_strv_init(4, &ctx);
  char a[] = "A", b1[] = "B", b2[] = "B", c[] = "C";
  for (char *t : {a, b1, b2, c}) orvexsys_strv_add(v, t, &ctx);

  char other_b[] = "B";
  EXPECT_EQ(orvexsys_strv_remove(v, other_b, 1), nullptr) << "same text, other pointer";
  EXPECT_EQ(orvexsys_strv_remove(v, b2, 1), b2) << "by pointer finds the second B";
  EXPECT_EQ(orvexsys_strv_remove(v, other_b, 0), b1) << "by text finds the first B";
  ASSERT_EQ(v->count, 2);
  EXPECT_EQ(v->array[0], a);
  EXPECT_EQ(v->array[1], c);
  EXPECT_EQ(v->array[2], nullptr);
  EXPECT_EQ(orvexsys_strv_remove(v, c, 1), c) << "the last entry";
  EXPECT_EQ(v->count, 1);
  EXPECT_EQ(v->array[1], nullptr) << "NULL-ended after the new last entry";
  EXPECT_EQ(orvexsys_strv_remove(v, "Z", 0), nullptr);
  EXPECT_EQ(orvexsys_strv_remove(v, nullptr, 0), nullptr);
  EXPECT_EQ(orvexsys_strv_remove(nullptr, "A", 0), nullptr);
  EXPECT_EQ(orvexsys_strv_remove(v, a, 1), a);
  EXPECT_EQ(orvexsys_strv_remove(v, a, 1), nullptr) << "empty vector";
  orvexsys_strv_free(&v, &ctx);
}

TEST_F(StrvTest, FreeStrReleasesTheTextsToo) {
  strv *v = orvexsys_strv_init(1, &ctx);
  for (const char *t : {"first", "second", "third"}) orvexsys_strv_add(v, orvexsys_cpymalloc(t, &ctx), &ctx);
  orvexsys_strv_add(v, nullptr, &ctx); // an absent entry is passed over
  orvexsys_strv_free_str(&v, &ctx);
  EXPECT_EQ(v, nullptr);
}

TEST_F(StrvTest, AppendJoinsTwoLists) {
  char x[] = "X", y[] = "Y", z[] = "Z";
  char *first[] = {x, y, nullptr};
  char *second[] = {z, nullptr};
  char *empty[] = {nullptr};
  struct Case {
    char *const *a, *const *b;
    std::vector<char *> expected;
  } cases[] = {
      {first, second, {x, y, z}},
      {empty, second, {z}},
      {first, nullptr, {x, y}},
      {nullptr, empty, {}},
  };
  for (const Case &c : cases) {
    char **joined = orvexsys_append_strvect(c.a, c.b, &ctx);
    ASSERT_NE(joined, nullptr);
    size_t i = 0;
    for (; i < c.expected.size(); ++i) EXPECT_EQ(joined[i], c.expected[i]);
    EXPECT_EQ(joined[i], nullptr) << "terminated";
    orvexsys_free(joined, static_cast<int32_t>((i + 1) * sizeof(char *)), &ctx);
  }
  EXPECT_EQ(orvexsys_list_files(), 0);
}

} // namespace
