// Zone lists of index references and integer sets: one record per index however often it is
// referenced, zones that nest without repeating what the outer one holds, the frame that puts
// the outer zone back when an error leaves, and the index-dependency sets built from a zone.
#include "deal/items/zone_indrefs.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "deal/items/int_sets.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/test_deal.h"

namespace {

std::vector<int32_t> indexes(const indref_list &list) {
  std::vector<int32_t> out;
  for (const indref &r : list) out.push_back(r.index);
  return out;
}

TEST(ZoneIndrefs, OneRecordPerIndex) {
  TestDeal t;
  // LIBOR_3MO first with a subname and a lag, then with neither: the subname mark stays, the
  // lag is the last one given.
  cm_set_zone_indref(&t.deal, 1, 1, 10003);
  cm_set_zone_indref(&t.deal, 4, 0, 0);
  cm_set_zone_indref(&t.deal, 1, 0, 0);
  cm_set_zone_indref(&t.deal, -1, 1, 0); // no index: nothing
  ASSERT_EQ(indexes(t.deal.cmo_indrefs), (std::vector<int32_t>{1, 4}));
  EXPECT_EQ(t.deal.cmo_indrefs[0].subname_flag, 1);
  EXPECT_EQ(t.deal.cmo_indrefs[0].lag_code, 0);
  cm_set_zone_indref(&t.deal, 4, 1, 9998);
  EXPECT_EQ(t.deal.cmo_indrefs[1].subname_flag, 1);
  EXPECT_EQ(t.deal.cmo_indrefs[1].lag_code, 9998);
  cm_free_temp_zone_indrefp(&t.deal);
  EXPECT_TRUE(t.deal.cmo_indrefs.empty());
}

TEST(ZoneIndrefs, NestedZonesMergeIntoTheOuterOne) {
  TestDeal t;
  cm_set_zone_indref(&t.deal, 5, 0, 0);
  cm_set_zone_indref(&t.deal, 7, 0, 0);
  {
    cmo_zone_indref_frame inner(&t.deal);
    EXPECT_TRUE(t.deal.cmo_indrefs.empty());
    EXPECT_EQ(t.deal.cmo_collect_indrefs, 1);
    cm_set_zone_indref(&t.deal, 5, 1, 10002);
    cm_set_zone_indref(&t.deal, 9, 0, 0);
    inner.close();
  }
  EXPECT_EQ(indexes(t.deal.cmo_indrefs), (std::vector<int32_t>{5, 7, 9}))
      << "5 is not repeated, 9 reaches the outer zone";
  EXPECT_EQ(t.deal.cmo_indrefs[0].subname_flag, 1);
  EXPECT_EQ(t.deal.cmo_indrefs[0].lag_code, 10002);
  EXPECT_EQ(t.deal.cmo_collect_indrefs, 0) << "the switch is put back";

  indref_list kept = {{3, 0, 0}};
  cm_append_zone_indref(&t.deal, kept);
  EXPECT_EQ(indexes(t.deal.cmo_indrefs), (std::vector<int32_t>{3, 5, 7, 9}));
}

TEST(ZoneIndrefs, AnErrorPutsTheOuterZoneBack) {
  TestDeal t;
  t.deal.cmo_collect_indrefs = 1;
  cm_set_zone_indref(&t.deal, 2, 0, 0);
  try {
    cmo_zone_indref_frame zone(&t.deal);
    t.deal.cmo_collect_indrefs = 0; // a parser inside may switch it
    cm_set_zone_indref(&t.deal, 8, 0, 0);
    throw std::runtime_error("error inside the zone");
  } catch (const std::runtime_error &) {
  }
  EXPECT_EQ(indexes(t.deal.cmo_indrefs), (std::vector<int32_t>{2}))
      << "the half-built list is dropped";
  EXPECT_EQ(t.deal.cmo_collect_indrefs, 1);
}

TEST(ZoneIndrefs, IndexDependencies) {
  TestDeal t;
  int32_t *deps = nullptr;
  int32_t n = 0;
  EXPECT_EQ(cmo_check_zone_index_dependency(&t.deal, &deps, &n), -1) << "empty zone";
  EXPECT_EQ(deps, nullptr);
  cmo_add_int_to_vector(&t.deal, 0, &deps, &n, 4); // a dependency already known
  for (int32_t index : {3, 0, 11}) cm_set_zone_indref(&t.deal, index, 0, 0);
  EXPECT_EQ(cmo_check_zone_index_dependency(&t.deal, &deps, &n), 3) << "the first index";
  ASSERT_EQ(n, 3);
  EXPECT_EQ(std::vector<int32_t>(deps, deps + n), (std::vector<int32_t>{0, 3, 11}));
  EXPECT_EQ(cmo_check_zone_index_dependency(&t.deal, &deps, &n), 3);
  EXPECT_EQ(n, 3) << "nothing added twice";
  cmo_release(&t.deal, deps);
}

TEST(IntSets, EachValueOnce) {
  TestDeal t;
  int32_t *v = nullptr;
  int32_t n = 0;
  for (int32_t value : {5, 7, 5}) cmo_add_int_to_vector(&t.deal, value, &v, &n, 1);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(v[0], 5);
  EXPECT_EQ(v[1], 7);
  // Many values: every one kept once, in order.
  for (int32_t value = 0; value < 100; ++value) cmo_add_int_to_vector(&t.deal, value, &v, &n, 1);
  ASSERT_EQ(n, 100);
  EXPECT_EQ(v[2], 0);
  EXPECT_EQ(v[99], 99);
  cmo_release(&t.deal, v);
}

} // namespace
