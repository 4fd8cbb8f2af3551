// The class vector and the automatic class tree: which classes SENIOR, SUB and ROOT are made of
// and in which order, the notional blocks that depend on a subordinate block, the rebuild rule
// of the vector, and the refusals.
#include "deal/items/record_vectors.h"

#include <gtest/gtest.h>

#include "deal/record/deal_alloc.h"
#include "parser/tranches/class_fixture.h"

namespace {

constexpr int32_t kSenior = 1;
constexpr int32_t kSubord = 4;

// A, B, C as senior (s), subordinate (u) or neither (-) by the marks string; IO notional on the
// block `io_on` (0: not notional at all).
struct TreeDeal : ClassDeal {
  TreeDeal(const char *marks, int32_t io_on = 0) {
    abc();
    nth(4)->blk_notional = 0;
    for (int32_t i = 0; i < 3; ++i) {
      if (marks[i] == 's') {
        nth(i + 1)->blk_wl_marks[kSenior] = 1;
        ++deal.items.cmo_n_senior_blocks;
      } else if (marks[i] == 'u') {
        nth(i + 1)->blk_wl_marks[kSubord] = 1;
        ++deal.items.cmo_n_subord_blocks;
      }
    }
    if (io_on) notional_on(4, 3, io_on);
  }
  // Block `no` notional of the kind on the one reference.
  void notional_on(int32_t no, uint8_t kind, int32_t ref) {
    blkp b = nth(no);
    b->blk_notional = kind;
    b->blk_notional_list = cmo_alloc_vector<int32_t>(&deal, 2);
    b->blk_notional_list[0] = ref;
    b->blk_notional_list[1] = -1;
  }
  // The class names in list order, each with its members' names.
  std::vector<std::string> tree() {
    std::vector<std::string> out;
    for (classp c = deal.items.cmo_classp_list; c; c = c->class_next) {
      std::string s = cm_longname(&c->class_name);
      s += ":";
      for (int32_t i = 0; i < c->class_nsub; ++i)
        s += std::string(" ") + cm_longname(&c->class_vsub[i]->class_name);
      if (c->class_nsub == 0)
        for (int16_t i = 0; i < c->class_nblocks; ++i)
          s += " #" + std::to_string(c->class_vblocks[i]->blk_no);
      out.push_back(s);
    }
    return out;
  }
};

TEST(RecordVectors, AutomaticClassTree) {
  struct Case {
    const char *marks;
    int32_t io_on;
    double b_coupon;
    std::vector<std::string> tree;
    const char *why;
  } cases[] = {
      {"ss-", 0, 5.5, {"SENIOR: #1 #2", "ROOT: SENIOR"}, "senior blocks only: ROOT has one member"},
      {"-uu", 0, 5.5, {"B: #2", "C: #3", "SUB: B C", "ROOT: SUB"}, "subordinate blocks only"},
      {"suu", 0, 5.5, {"SENIOR: #1", "B: #2", "C: #3", "SUB: B C", "ROOT: SENIOR SUB"}, "both"},
      {"su-", 2, 5.5, {"SENIOR: #1", "B: #2", "IO: #4", "SUB: B IO", "ROOT: SENIOR SUB"},
       "an interest-bearing block before its notional dependant"},
      {"su-", 2, 0.0, {"SENIOR: #1", "IO: #4", "B: #2", "SUB: IO B", "ROOT: SENIOR SUB"},
       "a block without coupon after its notional dependant"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    TreeDeal d(c.marks, c.io_on);
    d.nth(2)->blk_origcpn = c.b_coupon;
    ASSERT_EQ(d.land([&] { make_vclasses(&d.deal, 1); }), 0) << d.msg();
    EXPECT_EQ(d.tree(), c.tree);
    const cmo_items &it = d.deal.items;
    EXPECT_EQ(it.cmo_auto_class_tree, 1);
    EXPECT_EQ(it.cmo_root_classp, d.cls("ROOT"));
    ASSERT_NE(it.cmo_vclasses, nullptr);
    EXPECT_EQ(it.cmo_nvclasses, it.cmo_nclasses);
    for (int32_t no = 1; no <= it.cmo_nclasses; ++no) EXPECT_EQ(it.cmo_vclasses[no]->class_no, no);
    // No CLASS record after the automatic tree.
    EXPECT_NE(d.dispatch("CLASS \"X\" = C\n"), 0);
    EXPECT_NE(d.msg().find("Class tree already automatically declared"), std::string::npos);
  }
}

TEST(RecordVectors, NoTreeWithoutMarkedBlocksOrWithoutTheFlag) {
  TreeDeal none("---");
  ASSERT_EQ(none.land([&] { make_vclasses(&none.deal, 1); }), 0) << none.msg();
  EXPECT_EQ(none.deal.items.cmo_vclasses, nullptr);
  EXPECT_EQ(none.deal.items.cmo_nclasses, 0);

  TreeDeal flagless("suu");
  ASSERT_EQ(flagless.land([&] { make_vclasses(&flagless.deal, 0); }), 0) << flagless.msg();
  EXPECT_EQ(flagless.deal.items.cmo_nclasses, 0) << "no tree without the default-tree flag";
  EXPECT_EQ(flagless.deal.items.cmo_auto_class_tree, 0);
}

TEST(RecordVectors, OnlyNotionalSubordinateBlocks) {
  TreeDeal d("-u-");
  d.nth(2)->blk_notional = 1; // NOTIONAL WITH DEAL
  EXPECT_NE(d.land([&] { make_vclasses(&d.deal, 1); }), 0);
  EXPECT_NE(d.msg().find("Could not build a class tree automatically - need at least one "
                         "non-notional block for SUB class "),
            std::string::npos)
      << d.msg();
}

// The vector is rebuilt only when the class count changed since it was built.
TEST(RecordVectors, ClassVectorRebuildRule) {
  ClassDeal d;
  d.abc();
  ASSERT_EQ(d.dispatch("CLASS \"A\" = A\nCLASS \"B\" = B\n"), 0) << d.msg();
  make_vclasses(&d.deal, 1);
  classp *first = d.deal.items.cmo_vclasses;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(d.deal.items.cmo_nclasses, 2) << "declared classes: no automatic tree";
  make_vclasses(&d.deal, 1);
  EXPECT_EQ(d.deal.items.cmo_vclasses, first) << "same count, same vector";
  ASSERT_EQ(d.dispatch("CLASS \"C\" = C\n"), 0) << d.msg();
  EXPECT_EQ(d.deal.items.cmo_vclasses, nullptr) << "a new class drops the vector";
  make_vclasses(&d.deal, 1);
  ASSERT_NE(d.deal.items.cmo_vclasses, nullptr);
  EXPECT_EQ(d.deal.items.cmo_nvclasses, 3);
  EXPECT_EQ(d.deal.items.cmo_vclasses[3], d.cls("C"));
}

// The notional blocks that depend on a block: NOTIONAL WITH BLOCK on it, NOTIONAL WITH TRANCHE
// on the last tranche whose only block it is; a block named twice counts twice.
TEST(RecordVectors, NotionalDependants) {
  TreeDeal d("-u-");
  d.blocks({{0, 0}, {0, 0}, {0, 0}});
  d.tranche("N1", {5});
  d.tranche("N2", {6});
  d.tranche("N3", {7});
  d.notional_on(4, 3, 2);                // WITH BLOCK 2
  d.notional_on(5, 2, 2);                // WITH TRANCHE 2 (B is tranche 2)
  d.notional_on(6, 2, 3);                // WITH TRANCHE 3: not B's
  d.notional_on(7, 3, 2);
  d.nth(7)->blk_notional_list = static_cast<int32_t *>(
      orvexsys_extend_vect(d.nth(7)->blk_notional_list, 2, 3, sizeof(int32_t), 2, &d.deal.ctx,
                           nullptr));
  d.nth(7)->blk_notional_list[1] = 2;    // block 2 named twice
  d.nth(7)->blk_notional_list[2] = -1;
  std::vector<int32_t> out(8);
  const int32_t n = find_ntl_dep_blocks(&d.deal, d.nth(2), out.data());
  out.resize(static_cast<size_t>(n));
  EXPECT_EQ(out, (std::vector<int32_t>{4, 5, 7, 7}));
}

} // namespace
