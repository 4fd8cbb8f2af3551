// Tests of the general sorts: the three-way quicksort against std::sort and the merge sort against
// std::stable_sort on random, duplicate-heavy, sorted and reversed data; the partition step; the
// merge shortcuts; termination with comparisons that break the rules; work areas released; the
// merge sort's length limit; and the greatest common divisor.
#include "util/sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/tracking_hook.h"

namespace {

struct Item {
  int key;
  int payload; // the item's original place, to see what a stable sort keeps
};

int compare_keys(void *arg, const void *a, const void *b) {
  if (arg) ++*static_cast<long *>(arg);
  const int ka = static_cast<const Item *>(a)->key;
  const int kb = static_cast<const Item *>(b)->key;
  return (ka > kb) - (ka < kb);
}

// Items with the given keys, payload = index, and the pointer array the sorts work on.
struct Items {
  std::vector<Item> items;
  std::vector<void *> ptrs;
  explicit Items(const std::vector<int> &keys) {
    for (size_t i = 0; i < keys.size(); ++i) items.push_back({keys[i], static_cast<int>(i)});
    for (Item &it : items) ptrs.push_back(&it);
  }
  std::vector<Item> view() const {
    std::vector<Item> out;
    for (void *p : ptrs) out.push_back(*static_cast<Item *>(p));
    return out;
  }
};

bool same_items(const std::vector<Item> &a, const std::vector<Item> &b, bool payloads) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].key != b[i].key || (payloads && a[i].payload != b[i].payload)) return false;
  return true;
}

// Key sets of the kinds that break naive sorts.
std::vector<std::pair<std::string, std::vector<int>>> key_sets() {
  std::mt19937 rng(20261221);
  std::vector<std::pair<std::string, std::vector<int>>> sets;
  for (int n : {2, 3, 15, 16, 17, 18, 33, 100, 1000, 20000}) {
    std::vector<int> wide(n), few(n), sorted(n), reversed(n), equal(n, 7), pipe(n);
    for (int i = 0; i < n; ++i) {
      wide[i] = static_cast<int>(rng() % 1000000);
      few[i] = static_cast<int>(rng() % 4); // many duplicates
      sorted[i] = i / 3;
      reversed[i] = (n - i) / 3;
      pipe[i] = i < n / 2 ? i : n - i; // organ pipe
    }
    const std::string tag = " n=" + std::to_string(n);
    sets.push_back({"random" + tag, wide});
    sets.push_back({"four keys" + tag, few});
    sets.push_back({"sorted" + tag, sorted});
    sets.push_back({"reversed" + tag, reversed});
    sets.push_back({"all equal" + tag, equal});
    // The middle element is the largest of an organ pipe, the quicksort's slow case: kept small.
    if (n <= 1000) sets.push_back({"organ pipe" + tag, pipe});
  }
  return sets;
}

bool by_key(const Item &a, const Item &b) { return a.key < b.key; }

TEST(Qwiksort, SortsLikeStdSort) {
  for (const auto &[name, keys] : key_sets()) {
    for (bool own_scratch : {false, true}) {
      Items t(keys);
      std::vector<void *> scratch(keys.size() + 1);
      orvexsys_qwiksort2(static_cast<int32_t>(keys.size()), t.ptrs.data(),
                         own_scratch ? scratch.data() : nullptr, nullptr, compare_keys, nullptr,
                         nullptr);
      std::vector<Item> expected = t.items;
      std::sort(expected.begin(), expected.end(), by_key);
      EXPECT_TRUE(same_items(t.view(), expected, false)) << name;
      // Not stable, but still a permutation: every payload once.
      std::vector<int> payloads;
      for (const Item &it : t.view()) payloads.push_back(it.payload);
      std::sort(payloads.begin(), payloads.end());
      for (size_t i = 0; i < payloads.size(); ++i)
        ASSERT_EQ(payloads[i], static_cast<int>(i)) << name;
    }
  }
}

TEST(Qwiksort, TrivialInputsAndOnePartitionForEqualElements) {
  struct Case {
    std::vector<int> keys;
    bool with_callback;
    long comparisons;
    bool untouched;
    const char *reason;
  };
  const Case cases[] = {
      {{}, true, 0, true, "no element: nothing to do"},
      {{4}, true, 0, true, "one element: nothing to do"},
      {{3, 1}, false, 0, true, "absent callback: nothing to do"},
      {std::vector<int>(50, 9), true, 50, false, "all equal: one partition, one comparison each"},
  };
  for (const Case &c : cases) {
    Items t(c.keys);
    long comparisons = 0;
    orvexsys_qwiksort2(static_cast<int32_t>(c.keys.size()), t.ptrs.data(), nullptr, &comparisons,
                       c.with_callback ? compare_keys : nullptr, nullptr, nullptr);
    EXPECT_EQ(comparisons, c.comparisons) << c.reason;
    if (c.untouched) {
      EXPECT_TRUE(same_items(t.view(), t.items, true)) << c.reason;
    }
  }
}

TEST(Qwiksort, PartitionSplitsAroundTheMiddleElement) {
  struct Case {
    std::vector<int> keys;
    int32_t low_end, high_end;
    const char *reason;
  };
  const Case cases[] = {
      {{5, 1, 3, 9, 3, 0, 3}, 6, 6, "pivot 9 (index 3) is the largest"},
      {{2, 2, 2}, 0, 2, "all equal the pivot"},
      {{4, 3, 2, 1}, 1, 1, "pivot 2: one smaller, two greater"},
      {{1, 5}, 1, 1, "pivot 5 at index 1"},
      {{3, 1, 3, 3, 0, 3}, 2, 5, "pivot 3 four times, none greater"},
      {{9, 3, 0, 3, 7, 3, 1}, 2, 4, "pivot 3 three times amid smaller and greater"},
  };
  for (const Case &c : cases) {
    Items t(c.keys);
    std::vector<void *> scratch(c.keys.size() + 1);
    const int pivot = c.keys[c.keys.size() / 2];
    int32_t low = -1, high = -1;
    qwiksort_one(static_cast<int32_t>(c.keys.size()), t.ptrs.data(), nullptr, compare_keys,
                 scratch.data(), &low, &high);
    const std::vector<Item> v = t.view();
    for (int32_t i = 0; i < static_cast<int32_t>(v.size()); ++i) {
      if (i < low)
        EXPECT_LT(v[i].key, pivot) << c.reason << " at " << i;
      else if (i <= high)
        EXPECT_EQ(v[i].key, pivot) << c.reason << " at " << i;
      else
        EXPECT_GT(v[i].key, pivot) << c.reason << " at " << i;
    }
    EXPECT_EQ(low, c.low_end) << c.reason;
    EXPECT_EQ(high, c.high_end) << c.reason;
  }
}

// A comparison that never finds two elements equal, not even the pivot itself (as a NaN key
// does), and one that answers at random.
int never_equal(void *, const void *, const void *) { return -1; }
int coin_toss(void *arg, const void *, const void *) {
  return static_cast<int>((*static_cast<std::mt19937 *>(arg))() % 3) - 1;
}

TEST(Qwiksort, EndsAndKeepsEveryElementWithBrokenComparisons) {
  std::mt19937 rng(7);
  for (int n : {2, 3, 17, 500}) {
    for (bool random : {false, true}) {
      std::vector<int> keys(n);
      for (int i = 0; i < n; ++i) keys[i] = i;
      Items t(keys);
      orvexsys_qwiksort2(n, t.ptrs.data(), nullptr, &rng, random ? coin_toss : never_equal, nullptr,
                         nullptr);
      std::vector<int> payloads;
      for (const Item &it : t.view()) payloads.push_back(it.payload);
      std::sort(payloads.begin(), payloads.end());
      EXPECT_EQ(payloads, keys) << "n=" << n << (random ? " random" : " never equal");
    }
  }
}


TEST(Qwiksort, WorkAreasComeFromTheContextAndAreReleased) {
  std::vector<int> keys(300);
  for (int i = 0; i < 300; ++i) keys[i] = (i * 7919) % 300;
  for (bool caller_scratch : {false, true}) {
    TrackingHook hook;
    orvexsys_hooks hooks{TrackingHook::fcn, &hook};
    orvexsys ctx{nullptr, nullptr, &hooks};
    Items t(keys);
    std::vector<void *> scratch(keys.size() + 1);
    orvexsys_qwiksort2(300, t.ptrs.data(), caller_scratch ? scratch.data() : nullptr, nullptr,
                       compare_keys, &ctx, nullptr);
    const std::vector<Item> v = t.view();
    EXPECT_TRUE(std::is_sorted(v.begin(), v.end(), by_key));
    EXPECT_GE(hook.allocations, 1) << "at least the first frame";
    EXPECT_EQ(hook.allocations, hook.releases);
    const int32_t scratch_bytes = static_cast<int32_t>(301 * sizeof(void *));
    EXPECT_EQ(std::count(hook.sizes.begin(), hook.sizes.end(), scratch_bytes),
              caller_scratch ? 0 : 1);
  }
}

TEST(Mergesort, SortsLikeStdStableSort) {
  for (const auto &[name, keys] : key_sets()) {
    for (bool own_scratch : {false, true}) {
      Items t(keys);
      std::vector<void *> scratch(keys.size() + 1);
      orvexsys_mergesort(t.ptrs.data(), own_scratch ? scratch.data() : nullptr, nullptr,
                         compare_keys, 0, static_cast<int32_t>(keys.size()) - 1, nullptr, nullptr);
      std::vector<Item> expected = t.items;
      std::stable_sort(expected.begin(), expected.end(), by_key);
      EXPECT_TRUE(same_items(t.view(), expected, true)) << name;
    }
  }
}

TEST(Mergesort, SortsOnlyTheGivenRange) {
  Items t({9, 8, 7, 6, 5, 4, 3, 2, 1, 0});
  orvexsys_mergesort(t.ptrs.data(), nullptr, nullptr, compare_keys, 2, 6, nullptr, nullptr);
  std::vector<int> got;
  for (const Item &it : t.view()) got.push_back(it.key);
  EXPECT_EQ(got, (std::vector<int>{9, 8, 3, 4, 5, 6, 7, 2, 1, 0}));
}

// Each branch of the merge, run directly on two sorted runs; keys carry payloads so that the order
// of equal keys is checked.
TEST(Mergesort, MergeBranchesKeepEqualKeysInOrder) {
  struct Case {
    std::vector<int> keys; // both runs, already sorted each
    int32_t middle;        // last index of the left run
    const char *reason;
  };
  const Case cases[] = {
      {{1, 2, 3, 3, 4}, 2, "runs already in order (3 before 3): nothing moves"},
      {{5, 6, 7, 1, 2}, 2, "every left key above every right one: the runs swap"},
      {{4, 4, 4, 1, 4, 4, 6}, 2, "left run of one value: smaller right keys move in front"},
      {{1, 5, 6, 3, 3, 3}, 2, "right run of one value: greater left keys move behind"},
      {{1, 2, 0, 3, 3}, 1, "full merge whose left run ends first: equal right keys keep order"},
      {{1, 3, 3, 8, 0, 3, 3, 9}, 3, "full merge with ties across the runs"},
  };
  for (const Case &c : cases) {
    Items t(c.keys);
    const auto last = static_cast<int32_t>(c.keys.size()) - 1;
    orvexsys_merge(t.ptrs.data(), nullptr, nullptr, compare_keys, 0, c.middle, last, nullptr);
    std::vector<Item> expected = t.items;
    std::stable_sort(expected.begin(), expected.end(), by_key);
    EXPECT_TRUE(same_items(t.view(), expected, true)) << c.reason;
  }
}

TEST(Mergesort, ShortRangesAreOnlyInsertionSorted) {
  // A merge of runs out of order needs a scratch; with none given it asks the context for one.
  struct Case {
    int n;
    bool merges;
  };
  for (const Case c : {Case{16, false}, Case{17, true}}) {
    std::vector<int> keys(c.n);
    for (int i = 0; i < c.n; ++i) keys[i] = c.n - i;
    TrackingHook hook;
    orvexsys_hooks hooks{TrackingHook::fcn, &hook};
    orvexsys ctx{nullptr, nullptr, &hooks};
    Items t(keys);
    orvexsys_mergesort(t.ptrs.data(), nullptr, nullptr, compare_keys, 0, c.n - 1, &ctx, nullptr);
    const std::vector<Item> v = t.view();
    EXPECT_TRUE(std::is_sorted(v.begin(), v.end(), by_key)) << c.n;
    EXPECT_EQ(hook.allocations > 0, c.merges) << c.n;
    EXPECT_EQ(hook.allocations, hook.releases) << c.n;
  }
}

struct SortError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
void throwing_plain(const char *msg, int) { throw SortError(msg); }

TEST(Mergesort, RefusesRangesAboveTheLimit) {
  Item dummy{0, 0};
  void *one[1] = {&dummy};
  // The limit is on last - first; the elements are never read when the range is refused.
  try {
    orvexsys_mergesort(one, nullptr, nullptr, compare_keys, 0, 100000001, nullptr, throwing_plain);
    FAIL() << "no error raised";
  } catch (const SortError &e) {
    EXPECT_STREQ(e.what(), "ERROR: Array length 100000001 is too large for mergesort. ");
  }
}

TEST(Gcd, Table) {
  struct Case {
    int32_t a, b, expected;
    const char *reason;
  };
  const Case cases[] = {
      {12, 18, 6, "common case"},
      {18, 12, 6, "order does not matter"},
      {7, 7, 7, "equal arguments"},
      {17, 5, 1, "coprime"},
      {1, 0, 1, "either is 1"},
      {0, 1, 1, "either is 1"},
      {1071, 462, 21, "Euclid's classic example"},
      {5, 0, 5, "zero never divides: gcd(a, 0) = |a|"},
      {0, 5, 5, "zero never divides: gcd(0, b) = |b|"},
      {0, 0, 0, "both zero"},
      {-12, 18, 6, "negative arguments count by magnitude"},
      {-12, -18, 6, "negative arguments count by magnitude"},
      {INT32_MIN, 6, 2, "the most negative argument"},
      {INT32_MAX, INT32_MAX - 1, 1, "largest arguments"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(gcd(c.a, c.b), c.expected) << c.a << ", " << c.b << ": " << c.reason;
}

} // namespace
