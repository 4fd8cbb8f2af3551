// Rate bands of groups: XRS strip groups declared over a real group's bands, the block keyword
// XRS and its links (through groups of groups, delayed until the group has bands), and the
// balance of the blocks standing on one band.
#include "parser/tranches/xrs_groups.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deal/items/lookups.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/keywords.h"
#include "parser/tranches/block_key_fixture.h"
#include "parser/tranches/group_declarations.h"
#include "support/taking_trap.h"

namespace {

// A whole-loan deal with group 0 and a real group "R" (number 1) with bands at 5 and 6 percent.
struct BandDeal : TrancheDeal {
  group *real = nullptr;
  explicit BandDeal(int32_t level = 0, int nbands = 2) : TrancheDeal(level) {
    deal.deal_category = CMO_CATEGORY_WL;
    add_group(0);
    real = add_group(1, "R");
    for (int i = 0; i < nbands; ++i) cm_add_group_band(&deal, real, 5.0 + i);
  }
};

// The deal-language document's strip example.
TEST(XrsGroups, StripGroupsOverBands) {
  BandDeal d;
  ASSERT_EQ(d.dispatch("GROUP \"S2\" SUBSET XRS 2 = \"R\"\n"
                       "GROUP \"IO\" SUBSET XRS WACIO = \"R\"\n"),
            0)
      << d.msg();
  group *s2 = d.named_group("S2"), *io = d.named_group("IO");
  ASSERT_TRUE(s2 && io);
  EXPECT_EQ(d.deal.grp.cmo_xrs_flags & CMO_XRS_SUBSET_GROUP, CMO_XRS_SUBSET_GROUP);
  // Band 2's strip: its own band names the real group, band 2 and band 2's rate.
  EXPECT_EQ(s2->gp_kind, CMO_GROUP_XRS);
  ASSERT_EQ(s2->gp_nxrs, 1);
  const xrs_band *own = s2->gp_vxrs[0];
  EXPECT_EQ(own->xrs_groupno, 1);
  EXPECT_EQ(own->xrs_bandno, 2);
  EXPECT_DOUBLE_EQ(own->xrs_rate, 6.0);
  EXPECT_EQ(d.real->gp_vxrs[1]->xrs_subgroupno, s2->gp_no);
  EXPECT_EQ(d.real->gp_vxrs[0]->xrs_subgroupno, 0);
  EXPECT_STREQ(s2->gp_formula, "1") << "a strip takes every pool of its real group";
  ASSERT_NE(own->xrs_v[0], nullptr) << "the band's vectors are made";
  // The WACIO strip stands on the last band.
  EXPECT_EQ(io->gp_kind, CMO_GROUP_XRS_WACIO);
  EXPECT_EQ(io->gp_pure_io, 2);
  EXPECT_EQ(io->gp_vxrs[0]->xrs_bandno, 99999);
  EXPECT_DOUBLE_EQ(io->gp_vxrs[0]->xrs_rate, 6.0);
  EXPECT_EQ(d.real->grp_xrs_io_group, io);
  // Strip groups are subset parents of the real group.
  ASSERT_EQ(d.real->gp_nsubsetgroups, 2);
  EXPECT_EQ(d.real->gp_nparents, 0);
}

TEST(XrsGroups, StripRefusals) {
  struct Case {
    const char *text;
    int32_t level;
    int nbands;
    const char *message;
    const char *why;
  } cases[] = {
      {"GROUP \"S\" SUBSET XRS 3 = \"R\"\n", 0, 2,
       "XRS pseudogroup declaration references non-existent pass-thru band", "band 3 of two"},
      {"GROUP \"S\" SUBSET XRS 0 = \"R\"\n", 0, 2,
       "XRS pseudogroup declaration references non-existent pass-thru band", "band 0"},
      {"GROUP \"S\" SUBSET XRS 1 = \"R\"\n", 0, 0,
       "XRS pseudogroup cannot be declared before PASS_THRU_RATE statement",
       "a real group without bands"},
      {"GROUP \"S\" SUBSET XRS 1 = \"R\" 0\n", 0, 2,
       "XRS pseudo group S must be defined relative to exactly one real group",
       "two constituents"},
      {"GROUP \"S\" SUBSET XRS 1 = \"R\"\nGROUP \"T\" SUBSET XRS 1 = \"R\"\n", 10, 2,
       "can't define \"T\" as XRS group for 1th XRS band of group 1 because it is already "
       "defined as \"S\"",
       "a second strip of band 1 at level 10"},
      {"GROUP \"A\" SUBSET XRS WACIO = \"R\"\nGROUP \"B\" SUBSET XRS WACIO = \"R\"\n", 10, 2,
       "can't define \"B\" as XRS_IO group of group 1 because it is already defined as \"A\"",
       "a second WACIO strip at level 10"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    BandDeal d(c.level, c.nbands);
    EXPECT_NE(d.dispatch(c.text), 0);
    EXPECT_NE(d.msg().find(c.message), std::string::npos) << d.msg();
  }
}

// A group's bands are numbered from 1; a count below 1 (the mark a request for bands leaves
// before any exist) counts as none; the 11th band is refused.
TEST(XrsGroups, GroupBands) {
  TrancheDeal d;
  group *g = d.add_group(0);
  g->gp_nxrs = -999;
  for (int i = 0; i < CMO_GP_MAX_XRS; ++i) {
    const xrs_band *b = cm_add_group_band(&d.deal, g, 4.0 + i);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->xrs_bandno, i + 1);
    EXPECT_EQ(b->xrs_groupno, 0);
  }
  EXPECT_EQ(g->gp_nxrs, CMO_GP_MAX_XRS);
  EXPECT_EQ(cm_add_group_band(&d.deal, g, 20.0), nullptr);
  EXPECT_DOUBLE_EQ(g->gp_vxrs[9]->xrs_rate, 13.0);
}

// Below level 10 a second strip of the same band (or WACIO strip) replaces the first.
TEST(XrsGroups, SecondStripReplacesBelowLevel10) {
  BandDeal d(9);
  ASSERT_EQ(d.dispatch("GROUP \"S\" SUBSET XRS 1 = \"R\"\nGROUP \"T\" SUBSET XRS 1 = \"R\"\n"
                       "GROUP \"A\" SUBSET XRS WACIO = \"R\"\nGROUP \"B\" SUBSET XRS WACIO = \"R\"\n"),
            0)
      << d.msg();
  EXPECT_EQ(d.real->gp_vxrs[0]->xrs_subgroupno, d.named_group("T")->gp_no);
  EXPECT_EQ(d.real->grp_xrs_io_group, d.named_group("B"));
}

// Groups for the block keyword: 3 with two bands, 4 with one, 5 made of 3 and 4, 6 a subset of
// 3, 7 without bands, 8 and 9 made of each other.
struct XrsKeyDeal : KeyDeal {
  XrsKeyDeal() {
    add_group(0);
    cm_add_group_band(&deal, add_group(3), 5.0);
    cm_add_group_band(&deal, deal.v_groups[3], 6.0);
    cm_add_group_band(&deal, add_group(4), 4.5);
    add_group(5, "", CMO_GROUP_ORDINARY, {3, 4});
    group *s = add_group(6, "", CMO_GROUP_SUBSET, {3});
    s->gp_formula = expr_dummy_parser("1");
    add_group(7);
    add_group(8, "LOOP", CMO_GROUP_ORDINARY, {9});
    add_group(9, "", CMO_GROUP_ORDINARY, {8});
  }
  const xrs_band *band(int32_t g, int32_t n) { return deal.v_groups[g]->gp_vxrs[n - 1]; }
  std::vector<const xrs_band *> links() {
    return std::vector<const xrs_band *>(b->blk_xrs_bands, b->blk_xrs_bands + b->blk_nxrs_bands);
  }
};

TEST(XrsGroups, BlockKeyword) {
  struct Case {
    const char *text;
    int16_t own_group;
    int8_t strip;
    std::vector<std::pair<int32_t, int32_t>> links; // (group, band)
    const char *why;
  } cases[] = {
      {"XRS 2", 3, 2, {{3, 2}}, "a band of the block's own group"},
      {"XRS (XRS 1 OF GROUP 3 & XRS 2 OF GROUP 3)", 0, -3, {{3, 1}, {3, 2}}, "two bands"},
      {"XRS (XRS 1)", 4, 1, {{4, 1}}, "the list form on the own group"},
      {"XRS (XRS 1 OF GROUP 5)", 0, -3, {{3, 1}, {4, 1}}, "a group of groups links each"},
      {"XRS (XRS 1 OF GROUP 6)", 0, 1, {}, "a subset group links nothing"},
      {"XRS 1", 7, 1, {}, "a group without bands: linked after the deal file"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    XrsKeyDeal d;
    d.b->blk_groupno = c.own_group;
    ASSERT_EQ(d.keys(c.text), 0) << d.msg();
    EXPECT_EQ(d.b->blk_xrs_strip, c.strip);
    std::vector<const xrs_band *> expect;
    for (auto [g, n] : c.links) expect.push_back(d.band(g, n));
    EXPECT_EQ(d.links(), expect);
  }
}

TEST(XrsGroups, BlockKeywordRefusals) {
  struct Case {
    const char *text;
    const char *message;
    const char *why;
  } cases[] = {
      {"XRS (XRS 3 OF GROUP 4)", "XRS 3 for group 4 does not exist", "band 3 of one"},
      {"XRS (XRS 0 OF GROUP 4)", "XRS 0 for group 4 does not exist", "band 0"},
      {"XRS (XRS 1 OF GROUP 7)", "Pass_thru_rate required for GROUP 7",
       "a group without bands and without a pass-through rate gets no default strips"},
      {"XRS (XRS 1 OF GROUP 4", "Expecting: \")\"", "an open list"},
      {"XRS (XRS 1 OF GROUP \"LOOP\")", "LOOP is dependent directly/indirectly on itself",
       "groups made of each other"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    XrsKeyDeal d;
    EXPECT_NE(d.keys(c.text), 0);
    EXPECT_NE(d.msg().find(c.message), std::string::npos) << d.msg();
  }
}

// The delayed pass links a block that named a band before its group had bands, and leaves a
// linked block alone.
TEST(XrsGroups, DelayedLinks) {
  XrsKeyDeal d;
  d.b->blk_groupno = 7;
  ASSERT_EQ(d.keys("XRS 1"), 0) << d.msg();
  blkp other = cmo_append_block(&d.deal);
  other->blk_no = 2;
  other->blk_groupno = 3;
  d.made_blocks = d.deal.items.cmo_blkp_list;
  d.b = other;
  ASSERT_EQ(d.keys("XRS 2"), 0) << d.msg();
  cm_add_group_band(&d.deal, d.deal.v_groups[7], 5.5);
  ASSERT_EQ(d.land([&] { cm_setup_delayed_blk_vxrsp(&d.deal); }), 0) << d.msg();
  blkp first = d.nth(1);
  ASSERT_EQ(first->blk_nxrs_bands, 1);
  EXPECT_EQ(first->blk_xrs_bands[0], d.band(7, 1));
  ASSERT_EQ(other->blk_nxrs_bands, 1) << "already linked";
  EXPECT_EQ(other->blk_xrs_bands[0], d.band(3, 2));
}

// The balance of one band: factor x original balance of the declared, non-notional blocks that
// stand on that band alone: 0.5 x 1000 + 1.0 x 200 = 700.
TEST(XrsGroups, BalanceFromBlocks) {
  XrsKeyDeal d;
  const xrs_band *band = d.band(3, 1);
  EXPECT_DOUBLE_EQ(cm_xrsbal_from_blks(&d.deal, band), 0.0) << "no block stands on it";
  struct Part {
    const char *keys;
    double factor, origbal;
    uint8_t declared, notional;
  } parts[] = {
      {"XRS (XRS 1 OF GROUP 3)", 0.5, 1000.0, 1, 0},               // counts: 500
      {"XRS (XRS 1 OF GROUP 3 & XRS 2 OF GROUP 3)", 1.0, 1e6, 1, 0}, // two bands
      {"XRS (XRS 1 OF GROUP 3)", 1.0, 1e6, 1, 1},                  // notional
      {"XRS (XRS 1 OF GROUP 3)", 1.0, 1e6, 0, 0},                  // outside the deal
      {"XRS (XRS 2 OF GROUP 3)", 1.0, 1e6, 1, 0},                  // another band
      {"XRS (XRS 1 OF GROUP 3)", 1.0, 200.0, 1, 0},                // counts: 200
  };
  int32_t no = 1;
  for (const Part &p : parts) {
    if (no > 1) {
      d.b = cmo_append_block(&d.deal);
      d.b->blk_no = no;
      d.made_blocks = d.deal.items.cmo_blkp_list;
    }
    ++no;
    ASSERT_EQ(d.keys(p.keys), 0) << d.msg();
    d.b->blk_factor = p.factor;
    d.b->blk_origbal = p.origbal;
    d.b->blk_declared = p.declared;
    d.b->blk_notional = p.notional;
  }
  EXPECT_DOUBLE_EQ(cm_xrsbal_from_blks(&d.deal, band), 700.0);
}

} // namespace

namespace {

// When an error trap takes the fatal errors, the declarations and links come back safely: no
// index past a missing constituent, band or link is used, and parsing goes on.
TEST(XrsGroups, TakenErrorsComeBackSafely) {
  struct Case {
    const char *text;
    int nbands;
    const char *message;
    const char *why;
  } cases[] = {
      {"GROUP \"S\" SUBSET XRS 1 =\n", 2,
       "XRS pseudo group S must be defined relative to exactly one real group", "no constituent"},
      {"GROUP \"S\" SUBSET XRS 1 = \"R\"\n", 0,
       "XRS pseudogroup cannot be declared before PASS_THRU_RATE statement", "no bands"},
      {"GROUP \"S\" SUBSET XRS 7 = \"R\"\n", 2,
       "XRS pseudogroup declaration references non-existent pass-thru band", "band 7"},
      {"GROUP \"H\" SUBSET HMBS =\n", 2, "Illegal group list in declaration of HMBS group",
       "an HMBS group without constituents"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    BandDeal d(0, c.nbands);
    TakingTrap trap(&d.deal);
    EXPECT_EQ(d.dispatch(c.text), 0) << d.msg();
    EXPECT_TRUE(trap.took(c.message));
  }
  XrsKeyDeal d;
  TakingTrap trap(&d.deal);
  ASSERT_EQ(d.keys("XRS (XRS 1 OF GROUP 7 & XRS 5 OF GROUP 3)"), 0) << d.msg();
  EXPECT_TRUE(trap.took("Pass_thru_rate required for GROUP 7"));
  EXPECT_TRUE(trap.took("XRS 1 for group 7 does not exist"));
  EXPECT_TRUE(trap.took("XRS 5 for group 3 does not exist"));
  EXPECT_EQ(d.b->blk_nxrs_bands, 0);
}

} // namespace
