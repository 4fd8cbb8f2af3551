// Index use carried from a child deal into its parent: the merge of monthly history vectors,
// the sub-series names and use levels the parent takes, the child's history merged into the
// parent's, the parent's own INTERNAL_IDX_INFO history set aside and merged back later.
#include "clock/index_inheritance.h"
#include "clock/index_setup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "deal/record/deal_alloc.h"
#include "deal/record/opened_deal.h"
#include "deal/runstate/index_subnames.h"
#include "util/calendar.h"

namespace {

constexpr double U = -1007.0; // the unknown-value mark of a history

// A destination vector owned through the default allocation context (no values: none).
struct Dest {
  double *v = nullptr;
  int32_t n = 0, start = 0, end = 0;
  Dest(const std::vector<double> &values, int32_t from, int32_t to) : start(from), end(to) {
    if (values.empty()) return;
    n = static_cast<int32_t>(values.size());
    v = cmo_alloc_vector<double>(nullptr, n);
    std::copy(values.begin(), values.end(), v);
  }
  ~Dest() { cmo_release(nullptr, v); }
  Dest(const Dest &) = delete;
  Dest &operator=(const Dest &) = delete;
  std::vector<double> values() const {
    return v ? std::vector<double>(v, v + n) : std::vector<double>{};
  }
};

TEST(IndexHistoryMerge, RangesAndValues) {
  struct Case {
    const char *why;
    std::vector<double> dest;
    int32_t dest_start, dest_end;
    std::vector<double> src;
    int32_t src_start, src_end;
    int32_t mode;
    std::vector<double> merged;
    int32_t start, end;
  } cases[] = {
      {"into an empty destination", {}, 0, 0,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 20230101, 20231201, CMO_MERGE_LARGER,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 20230101, 20231201},
      {"later source widens: the larger value, then the source where it is positive or unknown",
       {1, 2, 3, 4}, 20230101, 20230401, {3.5, 3.0, 6.0, U}, 20230301, 20230601,
       CMO_MERGE_LARGER, {1, 2, 3.5, 4, 6.0, U}, 20230101, 20230601},
      {"a negative source value does not replace an empty month", {1, 2}, 20230101, 20230201,
       {-2.0}, 20230301, 20230301, CMO_MERGE_LARGER, {1, 2, 0.0}, 20230101, 20230301},
      {"earlier source widens to the front", {5, 6}, 20230301, 20230401, {1, 7}, 20230201,
       20230301, CMO_MERGE_LARGER, {1, 7, 6}, 20230201, 20230401},
      {"unknown over a known month keeps it", {1.5, 0.0}, 20230101, 20230201, {U, U}, 20230101,
       20230201, CMO_MERGE_LARGER, {1.5, U}, 20230101, 20230201},
      {"gaps only: unknown and empty months take the source", {U, 0.0, 2.0}, 20230101, 20230301,
       {4, 5, 6}, 20230101, 20230301, CMO_MERGE_FILL_GAPS, {4, 5, 2.0}, 20230101, 20230301},
      {"a destination without a start counts as empty", {9, 9}, 0, 20230201, {1}, 20230101,
       20230101, CMO_MERGE_LARGER, {1}, 20230101, 20230101},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    Dest d(c.dest, c.dest_start, c.dest_end);
    cmo_merge_vectors_with_start_dates(nullptr, &d.v, &d.n, &d.start, &d.end, c.src.data(),
                                       c.src_start, c.src_end, c.mode);
    EXPECT_EQ(d.values(), c.merged);
    EXPECT_EQ(d.start, c.start);
    EXPECT_EQ(d.end, c.end);
  }
}

// A parent and a child deal, each set up as the opening does it.
struct Family : ::testing::Test {
  OCMOMISC settings = zero_settings();
  OpenedDeal parent, child;
  void SetUp() override {
    ASSERT_EQ(parent.setup(&settings), 0) << parent.msg();
    ASSERT_EQ(child.setup(&settings), 0) << child.msg();
  }
  cmo_vindex_info *rec(OpenedDeal &d, int32_t i) { return d.deal->vindex_info[i]; }
  cmihist *reg(OpenedDeal &d, int32_t i, const char *name, uint8_t bits) {
    cmihist *h = nullptr;
    EXPECT_EQ(d.run([&] { cm_set_index_used2(d.deal, i, name, nullptr, bits, &h); }), 0)
        << d.msg();
    return h;
  }
  // A monthly history of the sub-series from its first month.
  void history(OpenedDeal &d, cmihist *h, const std::vector<double> &v, int32_t first) {
    Dest tmp(v, first, addmo_yyyymmdd(first, static_cast<int32_t>(v.size()) - 1));
    cmo_merge_vectors_with_start_dates(d.deal, &h->cmihist_vvals, &h->cmihist_nvals,
                                       &h->cmihist_first_date, &h->cmihist_last_date, tmp.v,
                                       tmp.start, tmp.end, CMO_MERGE_LARGER);
  }
  void inherit(int32_t i, uint8_t flags = CMI_USE_CHILD) {
    EXPECT_EQ(parent.run([&] {
      inherit_daughters_indexes(parent.deal, i, rec(parent, i), child.deal, rec(child, i), flags);
    }),
              0)
        << parent.msg();
  }
  static std::vector<double> values(const cmihist *h) {
    return std::vector<double>(h->cmihist_vvals, h->cmihist_vvals + h->cmihist_nvals);
  }
};

// The child's unnamed series takes the parent's first sub-series' name; the parent's level is
// raised by the child's (1 over 2 over 3 over 0), judged on the level it had before.
TEST_F(Family, NamesAndLevels) {
  reg(parent, 1, "LOOKBK", CMI_USE_COUPON);
  reg(child, 1, nullptr, CMI_USE_COUPON);
  inherit(1);
  ASSERT_NE(rec(parent, 1)->use.cmi_histp, nullptr);
  EXPECT_STREQ(rec(parent, 1)->use.cmi_histp->cmihist_name, "LOOKBK");
  EXPECT_EQ(rec(parent, 1)->use.cmi_histp->cmihist_next, nullptr) << "no NONAME series made";

  struct Case {
    int32_t parent_level, child_level, result;
  } cases[] = {{2, 3, 2}, {0, 3, 3}, {3, 3, 3}, {2, 1, 1}, {3, 1, 1}, {0, 2, 2}, {1, 2, 1},
               {3, 2, 2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.parent_level << " with " << c.child_level);
    rec(parent, 2)->use.cmi_used = c.parent_level;
    reg(child, 2, "X", CMI_USE_DEAL);
    rec(child, 2)->use.cmi_used = c.child_level;
    inherit(2);
    EXPECT_EQ(rec(parent, 2)->use.cmi_used, c.result);
  }
}

// The child's collateral-only and prepayment-only uses reach the parent as their inherited
// kinds; a parent that did not use a built-in index takes the child's names.
TEST_F(Family, UseKindsAndNames) {
  struct Case {
    uint8_t child_uses, flags, parent_uses;
  } cases[] = {
      {CMI_USE_COLLAT, CMI_USE_CHILD, CMI_USE_CHILD_COLLAT},
      {CMI_USE_PREPAY, CMI_USE_CHILD, CMI_USE_CHILD_PREPAY},
      {CMI_USE_COUPON | CMI_USE_COLLAT, CMI_USE_CHILD, CMI_USE_CHILD | CMI_USE_CHILD_COLLAT},
      {CMI_USE_COUPON, CMI_USE_CHILD, CMI_USE_CHILD},
  };
  int32_t i = 3;
  for (const Case &c : cases) {
    SCOPED_TRACE(static_cast<int>(c.child_uses));
    reg(child, i, "S", c.child_uses);
    inherit(i, c.flags);
    EXPECT_EQ(rec(parent, i)->use.cmi_referenced_by_flag, c.parent_uses);
    ++i;
  }
  cmo_vindex_info *own = rec(child, 9);
  cmo_release(child.deal, own->cmi_name2);
  own->cmi_name2 = cmo_copy_text(child.deal, "COST OF FUNDS");
  reg(child, 9, "S", CMI_USE_COUPON);
  inherit(9);
  EXPECT_STREQ(rec(parent, 9)->cmi_name2, "COST OF FUNDS");
}

// The child's history merges into a parent sub-series that only children use; a parent
// sub-series the parent uses itself keeps its own.
TEST_F(Family, ChildHistoryMerged) {
  cmihist *s = reg(child, 1, "H", CMI_USE_COUPON);
  history(child, s, {1.0, 2.0, 3.0}, 20230101);
  inherit(1);
  const cmihist *t = cm_subname_to_cmihist(parent.deal, 1, "H");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(values(t), (std::vector<double>{1.0, 2.0, 3.0}));
  EXPECT_EQ(t->cmihist_first_date, 20230101);
  EXPECT_EQ(t->cmihist_last_date, 20230301);

  cmihist *own = reg(parent, 2, "H", CMI_USE_COUPON);
  history(parent, own, {7.0}, 20230101);
  cmihist *s2 = reg(child, 2, "H", CMI_USE_COUPON);
  history(child, s2, {8.0, 9.0}, 20230101);
  inherit(2);
  EXPECT_EQ(values(own), (std::vector<double>{7.0})) << "a direct use keeps its own history";
}

// The parent's own INTERNAL_IDX_INFO history that the child's does not cover is set aside and
// replaced by the child's; after the index file it fills the months left empty.
TEST_F(Family, OwnInternalHistorySetAsideAndMergedBack) {
  cmihist *own = reg(parent, 1, "H", CMI_USE_CHILD);
  history(parent, own, {4.0, 5.0, 6.0, 7.0}, 20221101);
  own->cmihist_source = CMIHIST_SOURCE_INTERNAL;
  cmihist *s = reg(child, 1, "H", CMI_USE_COUPON);
  history(child, s, {1.0, 0.0, 3.0}, 20230101);
  EXPECT_EQ(parent.deal->clock.saved_idx_hist, 0);
  inherit(1);
  EXPECT_EQ(values(own), (std::vector<double>{1.0, 0.0, 3.0})) << "the child's history alone";
  EXPECT_EQ(parent.deal->clock.saved_idx_hist, 1) << "the set-up is to merge it back";
  EXPECT_EQ(own->cmihist_source, 0);
  ASSERT_NE(own->cmihist_saved_vvals, nullptr);
  EXPECT_EQ(own->cmihist_saved_first_date, 20221101);
  EXPECT_EQ(own->cmihist_saved_last_date, 20230201);

  cmo_process_saved_internal_idx_hist(parent.deal);
  EXPECT_EQ(values(own), (std::vector<double>{4.0, 5.0, 1.0, 7.0, 3.0}))
      << "the own months before, and the month the child left empty, come back";
  EXPECT_EQ(own->cmihist_first_date, 20221101);
  EXPECT_EQ(own->cmihist_last_date, 20230301);
}

// The marks the parent takes from the child: an index history loaded, a deal that uses
// indexes; an own history that lies within the child's is dropped without being set aside.
TEST_F(Family, MarksTakenFromTheChild) {
  struct Case {
    const char *why;
    uint8_t child_loaded;
    int32_t own_first; // the parent's own INTERNAL_IDX_INFO history of two months from here
    uint8_t loaded, saved;
  } cases[] = {
      {"child's history loaded, own history inside the child's", 1, 20230101, 1, 0},
      {"child's history not loaded, own history before the child's", 0, 20221201, 0, 1},
  };
  int32_t i = 1;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    parent.deal->clock.idx_hist_loaded = 0;
    parent.deal->clock.saved_idx_hist = 0;
    parent.deal->run.deal_uses_indexes = 0;
    child.deal->clock.idx_hist_loaded = c.child_loaded;
    cmihist *own = reg(parent, i, "H", CMI_USE_CHILD);
    history(parent, own, {4.0, 5.0}, c.own_first);
    own->cmihist_source = CMIHIST_SOURCE_INTERNAL;
    history(child, reg(child, i, "H", CMI_USE_COUPON), {1.0, 2.0, 3.0}, 20230101);
    inherit(i);
    EXPECT_EQ(parent.deal->clock.idx_hist_loaded, c.loaded);
    EXPECT_EQ(parent.deal->clock.saved_idx_hist, c.saved);
    EXPECT_EQ(own->cmihist_saved_vvals != nullptr, c.saved == 1);
    EXPECT_EQ(parent.deal->run.deal_uses_indexes, 1);
    ++i;
  }
}

// The index set-up merges set-aside histories back only for a deal marked as holding them.
TEST_F(Family, SetUpMergesSetAsideHistoryOnlyWhenMarked) {
  static const cmo_index_services kNoRead{[](cmop, int32_t) {}, nullptr};
  struct Case {
    uint8_t mark;
    std::vector<double> after;
  } cases[] = {
      {1, {4.0, 5.0, 1.0, 7.0, 3.0}},
      {0, {0.0, 0.0, 1.0, 0.0, 3.0}},
  };
  int32_t i = 1;
  for (const Case &c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mark));
    cmihist *own = reg(parent, i, "H", CMI_USE_CHILD);
    history(parent, own, {4.0, 5.0, 6.0, 7.0}, 20221101);
    own->cmihist_source = CMIHIST_SOURCE_INTERNAL;
    history(child, reg(child, i, "H", CMI_USE_COUPON), {1.0, 0.0, 3.0}, 20230101);
    inherit(i);
    // The child's history of the parent widened over the set-aside months, as a read that fills
    // nothing leaves it.
    history(parent, own, {0.0}, 20221101);
    parent.deal->clock.saved_idx_hist = c.mark;
    parent.deal->clock.idx_services = &kNoRead;
    parent.deal->read_whole_idx_file = 1;
    parent.deal->define.use_internal_idx_info = 1;
    EXPECT_EQ(parent.run([&] { cm_setup_idx_info(parent.deal); }), 0) << parent.msg();
    parent.deal->clock.idx_services = nullptr;
    EXPECT_EQ(values(own), c.after);
    ++i;
  }
}

} // namespace
