// Tests of the value clusters: reading keys of every type, the comparison and its cache, the
// three cuts of a sorted run (distance, wanted count, boundaries) and the refinement of groups
// key by key, with the values written back to the caller.
#include "util/clusters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// One record with the same key in several representations. The cluster functions see it only as a
// void pointer plus a byte offset and a type code, so fields can be reordered freely as long as
// the offsets come from offsetof.
struct Rec {
  int32_t id;
  int32_t ikey;
  float fkey;
  double dkey;
  char tkey[16];
};

// Codes that tell the cluster functions how to read the bytes at a key offset. A code must be
// paired with the offset of a field of that type.
constexpr int32_t kInt = 1, kFloat = 3, kDouble = 4, kText = 5;
const int32_t kIntOff = offsetof(Rec, ikey), kFloatOff = offsetof(Rec, fkey),
              kDoubleOff = offsetof(Rec, dkey), kTextOff = offsetof(Rec, tkey);

// Records with the given double keys (every key type filled from it) and ids 0, 1, 2...
struct Recs {
  std::vector<Rec> recs;
  std::vector<void *> ptrs;
  // Builds the records first and the pointer array afterwards.
  explicit Recs(const std::vector<double> &keys) {
    for (size_t i = 0; i < keys.size(); ++i) {
      Rec r{static_cast<int32_t>(i),
            static_cast<int32_t>(keys[i]),
            static_cast<float>(keys[i]),
            keys[i],
            {}};
      std::snprintf(r.tkey, sizeof r.tkey, "%g", keys[i]);
      recs.push_back(r);
    }
    // Pointers are taken only once recs is full, because push_back may move the records. For the
    // same reason nothing may be added to recs later, and a copied Recs would still point into the
    // original's records.
    for (Rec &r : recs) ptrs.push_back(&r);
  }
  void **data() { return ptrs.data(); }
  int32_t size() const { return static_cast<int32_t>(ptrs.size()); }
  // Reads through ptrs, not recs: sorting rearranges the pointers, so this shows the sorted order
  // while recs stays in creation order.
  std::vector<double> keys() const {
    std::vector<double> out;
    for (void *p : ptrs) out.push_back(static_cast<Rec *>(p)->dkey);
    return out;
  }
  // An id is the record's position at creation, so this list shows where sorting moved each
  // record.
  std::vector<int32_t> ids() const {
    std::vector<int32_t> out;
    for (void *p : ptrs) out.push_back(static_cast<Rec *>(p)->id);
    return out;
  }
};

// The cut functions return a count and fill only that many entries of a larger buffer; this drops
// the unused tail. n must not exceed the buffer's size.
std::vector<int32_t> first(const std::vector<int32_t> &starts, int32_t n) {
  return std::vector<int32_t>(starts.begin(), starts.begin() + n);
}

TEST(Clusters, KeyValues) {
  const int32_t i = -42;
  const float f = 2.5f;
  const double d = 1e-3;
  struct Case {
    const void *key;
    int32_t type;
    double expected;
    const char *reason;
  };
  // The expected values compare exactly: 2.5 and 12.5 have exact binary forms, so widening the
  // float or parsing the text loses nothing.
  const Case cases[] = {
      {&i, 1, -42, "type 1: 32-bit integer"},
      {&i, 2, -42, "type 2: 32-bit integer"},
      {&i, 0, -42, "any other type: 32-bit integer"},
      {&i, 9, -42, "any other type: 32-bit integer"},
      {&f, 3, 2.5, "4-byte floating point"},
      {&d, 4, 1e-3, "double"},
      {"  12.5abc", 5, 12.5, "text read as a number, up to what is not one"},
      {"1e3", 5, 1000, "text with an exponent"},
      {"x", 5, 0, "text that is no number reads 0"},
  };
  for (const Case &c : cases) EXPECT_EQ(cluster_key_val(c.key, c.type), c.expected) << c.reason;
}

TEST(Clusters, ComparisonTreatsNaNAsLowerAndCachesTheSecondKey) {
  const double nan = std::nan("");
  struct Case {
    double a, b;
    int expected;
  };
  // With a NaN on either side the answer is -1, so swapping the operands does not flip the sign as
  // it does for ordinary numbers.
  const Case cases[] = {{1, 2, -1},   {2, 1, 1},    {3, 3, 0},
                        {nan, 1, -1}, {1, nan, -1}, {nan, nan, -1}};
  for (const Case &c : cases) {
    Recs r({c.a, c.b});
    // A fresh context for each case, with no record remembered. The records of the last case are
    // gone and their memory may be reused, so a kept context could mistake a new record for the
    // cached one.
    cluster_sort_ctx sc{kDoubleOff, kDouble, nullptr, 0.0};
    EXPECT_EQ(cluster_qwiksort_cmpfcn(&sc, r.ptrs[0], r.ptrs[1]), c.expected) << c.a << " " << c.b;
  }
  // The second operand's key is read once and kept while the same record comes back.
  Recs r({1, 2, 3});
  cluster_sort_ctx sc{kDoubleOff, kDouble, nullptr, 0.0};
  EXPECT_EQ(cluster_qwiksort_cmpfcn(&sc, r.ptrs[0], r.ptrs[1]), -1);
  // Changes the key behind the cache's back: a fresh read would compare 1 with 0 and give 1, so
  // the -1 below proves that the old key 2 was used.
  r.recs[1].dkey = 0;
  EXPECT_EQ(cluster_qwiksort_cmpfcn(&sc, r.ptrs[0], r.ptrs[1]), -1) << "cached key 2";
  // A different second record replaces the cached one, which makes the next call read the changed
  // key.
  EXPECT_EQ(cluster_qwiksort_cmpfcn(&sc, r.ptrs[0], r.ptrs[2]), -1);
  EXPECT_EQ(cluster_qwiksort_cmpfcn(&sc, r.ptrs[0], r.ptrs[1]), 1) << "read again: key 0";
}

TEST(Clusters, CutByDistance) {
  const double nan = std::nan("");
  struct Case {
    std::vector<double> keys; // sorted
    double distance;
    std::vector<int32_t> starts;
    const char *reason;
  };
  // A cluster reaches from its first key, not from neighbour to neighbour. With distance 1 the
  // first cluster starts at 1 and ends at 2; 3 lies within 1 of 2 but above 1 + 1, so it starts a
  // cluster at index 2, and 10 starts another that 11 still joins.
  const Case cases[] = {
      {{1, 2, 3, 10, 11}, 2, {0, 3}, "greedy from the smallest key"},
      {{1, 2, 3, 10, 11}, 1, {0, 2, 3}, "3 is above 1 + 1"},
      {{1, 1, 2, 3, 3}, 0, {0, 2, 3}, "distance 0: equal keys stay together"},
      {{1, 2, 3, 10, 11}, 100, {0}, "everything within reach"},
      {{1, 1, 2}, -1, {0, 1, 2}, "a negative distance reaches nothing"},
      {{1, nan, 5}, 1, {0, 2}, "a key that is not a number joins"},
      {{}, 2, {}, "empty run"},
  };
  for (const Case &c : cases) {
    Recs r(c.keys);
    // The fill of -1 makes an entry that was counted but not written fail the comparison. The
    // extra element gives even an empty run a real buffer.
    std::vector<int32_t> starts(c.keys.size() + 1, -1);
    const int32_t n =
        cluster_d_to_n(c.distance, r.size(), r.data(), kDoubleOff, kDouble, starts.data());
    EXPECT_EQ(first(starts, n), c.starts) << c.reason;
  }
}

TEST(Clusters, CutByWantedCount) {
  struct Case {
    std::vector<double> keys; // sorted
    int32_t wanted;
    double tolerance;
    double low, high; // where the distance found must lie
    std::vector<int32_t> starts;
    const char *reason;
  };
  // The distance sought is the smallest that gives no more than the wanted clusters. For two
  // clusters of 1, 2, 3, 10, 11 that is 2, as 1 to 3 needs a reach of 2; for three it is 1.
  // Doubles near 1e20 lie 16384 apart, so a search interval there cannot shrink to 0.01 and needs
  // another way to stop.
  const Case cases[] = {
      {{1, 2, 3, 10, 11}, 2, 0, 2.0, 2.01, {0, 3}, "tolerance 0 counts as 0.01"},
      {{1, 2, 3, 10, 11}, 3, 0.001, 1.0, 1.001, {0, 2, 3}, "the caller's tolerance"},
      {{1, 2, 3, 10, 11}, 1, 0, 10.0, 10.0, {0}, "one cluster: the whole key range"},
      {{1, 2, 3, 10, 11}, 5, 0, 0.0, 0.01, {0, 1, 2, 3, 4}, "as many clusters as records"},
      {{1, 2, 3, 10, 11},
       2,
       -5,
       2.0 - 1e-12,
       2.0 + 1e-12,
       {0, 3},
       "negative tolerance: full precision"},
      {{0, 1e20}, 1, 0, 1e20, 1e20, {0}, "a range too wide to bisect to 0.01 still ends"},
      {{4}, 1, 0, 0.0, 0.0, {0}, "one record"},
  };
  for (const Case &c : cases) {
    Recs r(c.keys);
    std::vector<int32_t> starts(c.keys.size() + 1, -1);
    const double d = cluster_n_to_d(c.wanted, r.size(), r.data(), kDoubleOff, kDouble,
                                    starts.data(), c.tolerance);
    EXPECT_GE(d, c.low) << c.reason;
    EXPECT_LE(d, c.high) << c.reason;
    // The function returns the distance, not the count, so the expected list decides how many
    // starts are read.
    const int32_t n = static_cast<int32_t>(c.starts.size());
    EXPECT_EQ(first(starts, n), c.starts) << c.reason;
  }
  std::vector<int32_t> none(1, -1);
  EXPECT_EQ(cluster_n_to_d(2, 0, nullptr, kDoubleOff, kDouble, none.data(), 0), 0.0) << "empty run";
}

TEST(Clusters, CutAtBoundaries) {
  const std::vector<double> keys = {1, 2, 3, 10, 11};
  struct Case {
    std::vector<double> keys, boundaries;
    bool absent;
    std::vector<int32_t> starts;
    const char *reason;
  };
  // Boundaries are upper ends of intervals, and keys above the last one form a final open cluster.
  // With 2.5 and 9, indexes 0 and 1 fall in the first interval, 3 in the second, and 10 and 11 lie
  // beyond. The value -999 is a marker for no upper end, which is why 5 stays in the first cluster
  // although its boundary is -999.
  const Case cases[] = {
      {keys, {2.5, 9}, false, {0, 2, 3}, "{1, 2}, {3}, {10, 11}"},
      {keys, {0.5, 2.5}, false, {0, 2}, "an empty interval makes no cluster; the last is open"},
      {keys, {2.5, -999.0}, false, {0, 2}, "a last boundary of -999 leaves the last cluster open"},
      {{-1000, -999, 5}, {-999.0, 0}, false, {0}, "a cluster reaching -999 has no upper end"},
      {keys, {100}, false, {0}, "every key below the only boundary"},
      {keys, {0, 0.5}, false, {0}, "every key above every boundary: one open cluster"},
      {keys, {1, 2, 3, 10, 11}, false, {0, 1, 2, 3, 4}, "a boundary at each key"},
      {keys, {}, true, {0}, "absent boundaries: the whole run"},
  };
  for (const Case &c : cases) {
    Recs r(c.keys);
    std::vector<int32_t> starts(c.keys.size() + 1, -1);
    const int32_t n = cluster_dvect_to_n(static_cast<int32_t>(c.boundaries.size()),
                                         c.absent ? nullptr : c.boundaries.data(), r.size(),
                                         r.data(), kDoubleOff, kDouble, starts.data());
    EXPECT_EQ(first(starts, n), c.starts) << c.reason;
  }
}

// Runs one refinement over `r` with the given groups and returns the new group starts.
struct NewDim {
  // Both wanted and distance are read and then overwritten by a refinement. In the cases below,
  // wanted 0 cuts by distance and distance 0 cuts by wanted count.
  int32_t wanted;
  double distance;
  // When set, the boundaries decide the cut, and wanted must hold their number on entry;
  // afterwards it holds the clusters made.
  const double *boundaries = nullptr;
  double tolerance = 0;
  int32_t stable = 0;
  int32_t key_offset = kDoubleOff;
  int32_t key_type = kDouble;
};

// The starts buffer carries the old groups in and the new ones out. It is sized by the records,
// since a refinement can leave each record in a group of its own. Both r and p are changed, so a
// caller can check the new order and the values written back.
std::vector<int32_t> refine(Recs &r, std::vector<int32_t> groups, NewDim &p) {
  std::vector<int32_t> starts(r.size() + 1, -1);
  std::copy(groups.begin(), groups.end(), starts.begin());
  const int32_t n = orvexsys_cluster_new_dim(
      r.data(), r.size(), starts.data(), static_cast<int32_t>(groups.size()), p.key_offset,
      p.key_type, &p.wanted, &p.distance, p.boundaries, p.tolerance, p.stable, nullptr, nullptr);
  return first(starts, n);
}

TEST(Clusters, RefineOneGroupByDistance) {
  Recs r({10, 1, 11, 3, 2});
  NewDim p{0, 2.0};
  EXPECT_EQ(refine(r, {0}, p), (std::vector<int32_t>{0, 3}));
  EXPECT_EQ(r.keys(), (std::vector<double>{1, 2, 3, 10, 11})) << "sorted in place";
  EXPECT_EQ(p.wanted, 2) << "clusters made";
  EXPECT_EQ(p.distance, 2.0) << "the caller's distance";
}

TEST(Clusters, RefineEveryGroupAndWriteBackTheLastSplit) {
  struct Case {
    std::vector<double> keys;
    std::vector<int32_t> groups;
    NewDim in;
    std::vector<int32_t> expected;
    int32_t wanted_after;
    double distance_low, distance_high;
    const char *reason;
  };
  static const double bounds[] = {2.5, 9};
  // Groups are starts into the record array, each ending where the next begins. In the first case
  // 0, 3, 4, 4 means {5, 1, 6}, {7}, an empty group and {3, 9, 3}; sorted and cut at distance 1
  // they start at 0, 1, 3, 4 and 6. The values written back come from the last group that was
  // split, here two clusters.
  const Case cases[] = {
      {{5, 1, 6, 7, 3, 9, 3},
       {0, 3, 4, 4},
       {0, 1.0},
       {0, 1, 3, 4, 6},
       2,
       1.0,
       1.0,
       "groups {1}{5 6}, a single record, an empty group dropped, {3 3}{9}"},
      {{11, 1, 2, 10, 2, 1, 11, 10},
       {0, 4},
       {2, 0.0},
       {0, 2, 4, 6},
       2,
       1.0,
       1.01,
       "every group is cut for the caller's wanted count"},
      {{11, 10, 3, 2, 1},
       {0},
       {2, 3.5, bounds},
       {0, 2, 3},
       3,
       3.5,
       3.5,
       "boundaries: the wanted count is their number, the distance stays the caller's"},
      {{4, 2, 9},
       {0, 1, 2},
       {2, 3.0},
       {0, 1, 2},
       0,
       0.0,
       0.0,
       "single records only: nothing split, 0 and 0 written back"},
  };
  // A copy of each case, because refine writes into its NewDim and the table is const.
  for (Case c : cases) {
    Recs r(c.keys);
    EXPECT_EQ(refine(r, c.groups, c.in), c.expected) << c.reason;
    EXPECT_EQ(c.in.wanted, c.wanted_after) << c.reason;
    EXPECT_GE(c.in.distance, c.distance_low) << c.reason;
    EXPECT_LE(c.in.distance, c.distance_high) << c.reason;
  }
}

TEST(Clusters, StableFlagKeepsEqualKeysInOrder) {
  std::vector<double> keys;
  // Gives 0, 1, 2 in turn: 14 zeros, 13 ones and 13 twos, hence starts at 0, 14 and 27. The many
  // equal keys give an unstable sort ample chance to disorder them.
  for (int i = 0; i < 40; ++i) keys.push_back((i * 7) % 3);
  Recs r(keys);
  NewDim p{0, 0.0};
  p.stable = 1;
  EXPECT_EQ(refine(r, {0}, p), (std::vector<int32_t>{0, 14, 27}));
  const std::vector<int32_t> ids = r.ids();
  for (size_t i = 1; i < ids.size(); ++i) {
    if (r.keys()[i] == r.keys()[i - 1]) {
      EXPECT_LT(ids[i - 1], ids[i]) << "at " << i;
    }
  }
}

TEST(Clusters, KeyTypesSortAsNumbers) {
  // Compared as strings, "10" and "100" would come before "5". The order is checked on dkey, from
  // which the other key fields were filled.
  for (int32_t type : {kInt, kFloat, kText}) {
    Recs r({10, 5, 7, 100});
    NewDim p{0, 0.0};
    p.key_type = type;
    p.key_offset = type == kInt ? kIntOff : type == kFloat ? kFloatOff : kTextOff;
    EXPECT_EQ(refine(r, {0}, p), (std::vector<int32_t>{0, 1, 2, 3})) << type;
    EXPECT_EQ(r.keys(), (std::vector<double>{5, 7, 10, 100}))
        << "type " << type << ": '5' before '10'";
  }
}

TEST(Clusters, RefineKeyByKey) {
  // Records (ikey, dkey); the first call groups by ikey, the second refines each group by dkey.
  std::vector<Rec> recs = {{0, 1, 0, 5.0, {}},
                           {1, 2, 0, 1.0, {}},
                           {2, 1, 0, 1.2, {}},
                           {3, 2, 0, 5.1, {}},
                           {4, 1, 0, 1.0, {}}};
  std::vector<void *> ptrs;
  for (Rec &rec : recs) ptrs.push_back(&rec);
  // One group starting at record 0. The same buffer then feeds the groups found by the first call
  // into the second.
  std::vector<int32_t> starts(6, 0);
  int32_t wanted = 0;
  double distance = 0.0;
  int32_t groups = orvexsys_cluster_new_dim(ptrs.data(), 5, starts.data(), 1, kIntOff, kInt,
                                            &wanted, &distance, nullptr, 0, 1, nullptr, nullptr);
  EXPECT_EQ(first(starts, groups), (std::vector<int32_t>{0, 3}));
  // The first call has written 2 into wanted, which is left as it is. Two clusters per group and a
  // reach of 0.5 give the same cuts here: {1.0, 1.2} and {5.0}, then {1.0} and {5.1}.
  distance = 0.5;
  groups = orvexsys_cluster_new_dim(ptrs.data(), 5, starts.data(), groups, kDoubleOff, kDouble,
                                    &wanted, &distance, nullptr, 0, 1, nullptr, nullptr);
  EXPECT_EQ(first(starts, groups), (std::vector<int32_t>{0, 2, 3, 4}));
  std::vector<int32_t> ids;
  for (void *p : ptrs) ids.push_back(static_cast<Rec *>(p)->id);
  // ikey 1 holds ids 0, 2 and 4, which dkey reorders to 4, 2, 0; ikey 2 holds 1 and 3, already in
  // order. No record crosses a group border.
  EXPECT_EQ(ids, (std::vector<int32_t>{4, 2, 0, 1, 3}));
}

} // namespace
