// Group set-up and removal: the number limits of deal files and other sources, the table's
// slots, vector sizing and growth (history cells and the override vectors' "no override"
// cells), the final group tree, and removal with its lowering of top_groupno.
#include "deal/items/group_setup.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/items/group_record.h"
#include "deal/record/teardown.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/runstate/run_fixture.h"
#include "support/taking_trap.h"

namespace {

struct GroupSetup : RunFixture {
  void SetUp() override {
    RunFixture::SetUp();
    deal->vect_len = 10; // vectors of 10 + 21 = 31 cells
    deal->alloc_vect_len = 0;
  }
  group *setup(int32_t n) {
    group *g = nullptr;
    EXPECT_EQ(d.run([&] { g = cm_setup_group(deal, n); }), 0) << d.msg();
    return g;
  }
  // The size the vectors were last made for becomes the current size, as the vector sizing of
  // the deal leaves it, and the deal's size then grows to `len`.
  void grow_to(int32_t len) {
    deal->alloc_vect_len = deal->vect_len;
    deal->vect_len = len;
  }
};

// The limit is 256 groups (numbers up to 255) in a deal file, 384 (up to 383) elsewhere; the
// message names the requested number and the limit, not the highest allowed number.
TEST_F(GroupSetup, NumberLimitsBySource) {
  struct Case {
    uint8_t file_kind;
    int32_t n;
    const char *error; // NULL: accepted
  } cases[] = {
      {CMO_PARSE_UPDATE_FILE, 383, nullptr},
      {CMO_PARSE_UPDATE_FILE, 384, "Group no 384 exceeds max possible # of GROUPS - 384"},
      {CMO_PARSE_DEAL_FILE, 255, nullptr},
      {CMO_PARSE_DEAL_FILE, 256, "Group no 256 exceeds max possible # of GROUPS - 256"},
      {CMO_PARSE_DEAL_FILE, -1, "Group no -1 exceeds max possible # of GROUPS - 256"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.n);
    deal->rec_file_kind = c.file_kind;
    const int16_t top = deal->top_groupno;
    group *g = nullptr;
    const int rc = d.run([&] { g = cm_setup_group(deal, c.n); });
    if (!c.error) {
      ASSERT_EQ(rc, 0) << d.msg();
      ASSERT_NE(g, nullptr);
      EXPECT_EQ(g->gp_no, c.n);
      EXPECT_EQ(deal->v_groups[c.n], g);
      continue;
    }
    EXPECT_NE(rc, 0);
    EXPECT_NE(d.msg().find(c.error), std::string::npos) << d.msg();
    EXPECT_EQ(deal->top_groupno, top) << "a refused number leaves the table alone";
  }
  deal->rec_file_kind = 0;
}

// When an error trap takes the limit error, nothing is made and NULL comes back.
TEST_F(GroupSetup, TakenLimitErrorMakesNothing) {
  TakingTrap trap(deal);
  deal->rec_file_kind = CMO_PARSE_DEAL_FILE;
  group *g = reinterpret_cast<group *>(1);
  ASSERT_EQ(d.run([&] { g = cm_setup_group(deal, 300); }), 0) << d.msg();
  deal->rec_file_kind = 0;
  EXPECT_EQ(g, nullptr);
  EXPECT_TRUE(trap.took("Group no 300 exceeds max possible # of GROUPS - 256"));
  EXPECT_EQ(deal->v_groups, nullptr);
  EXPECT_EQ(deal->top_groupno, -1);
}

// Group 5 then group 2: six slots, top stays 5, the slots in between are empty.
TEST_F(GroupSetup, SlotsAndNumbers) {
  group *g5 = setup(5);
  group *g2 = setup(2);
  ASSERT_NE(g5, nullptr);
  ASSERT_NE(g2, nullptr);
  EXPECT_EQ(deal->top_groupno, 5);
  EXPECT_EQ(deal->max_groupno, 5);
  EXPECT_GE(entries(deal->v_groups, sizeof(group *)), 6);
  for (int32_t n : {0, 1, 3, 4}) EXPECT_EQ(deal->v_groups[n], nullptr) << n;
  EXPECT_EQ(g5->gp_no, 5);
  EXPECT_EQ(g2->gp_no, 2);
  EXPECT_EQ(setup(5), g5) << "a second call returns the same record";
}

// A new group gets its vectors at the deal's size; a second call with the size unchanged makes
// nothing new.
TEST_F(GroupSetup, VectorsMadeOnceAtTheDealSize) {
  group *g = setup(1);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(entries(g->run.gp_v[GP_VEXCESSINTCASH]), 31);
  EXPECT_EQ(entries(g->run.gp_v[GP_VBLNEXT_FEE]), 31);
  EXPECT_NE(g->run.gp_mb.mb_vprincipal, nullptr);
  for (int32_t i = 0; i < CMO_GP_NLOANCB_SIZED; ++i) EXPECT_EQ(entries(g->GP_vloancb[i]), 31);
  EXPECT_EQ(g->GP_vloancb[CMO_GP_NLOANCB_SIZED], nullptr) << "the other loan-callback vectors";
  EXPECT_EQ(g->GP_vp_misc[0], nullptr) << "override vectors are made by their setters";
  // The deal's vectors are now made for its size: the size is unchanged for the next call.
  deal->alloc_vect_len = deal->vect_len;
  const size_t live = hook.live.size();
  double *first = g->run.gp_v[GP_VBONDVALS];
  setup(1);
  EXPECT_EQ(hook.live.size(), live);
  EXPECT_EQ(g->run.gp_v[GP_VBONDVALS], first);
}

// Growth keeps the values; with collateral history the last 16 cells move to the new end and
// their old place reads 0; an override vector's added cells read -1e20, not 0.
TEST_F(GroupSetup, GrowthKeepsValuesHistoryAndNoOverride) {
  struct Case {
    uint8_t history;
    const char *why;
  } cases[] = {{0, "plain growth"}, {1, "history cells move to the end"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    deal->vect_len = 10;
    deal->alloc_vect_len = 0;
    deal->run.cmo_collat_cf_restored = c.history;
    group *g = setup(3);
    ASSERT_NE(g, nullptr);
    double *&v = g->run.gp_v[GP_VSERVCASH];
    v[2] = 5.0;   // a period cell
    v[30] = 9.0;  // the last cell, a history cell when history is kept
    double *&ovr = g->GP_vp_misc[1];
    ovr = cmo_alloc_vector<double>(deal, 31);
    for (int32_t i = 0; i < 31; ++i) ovr[i] = CMO_NO_OVERRIDE;
    ovr[4] = 0.0; // an override by 0
    grow_to(20);  // 41 cells
    ASSERT_NE(setup(3), nullptr);
    EXPECT_EQ(entries(v), 41);
    EXPECT_EQ(v[2], 5.0);
    EXPECT_EQ(v[40], c.history ? 9.0 : 0.0);
    EXPECT_EQ(v[30], c.history ? 0.0 : 9.0);
    EXPECT_EQ(entries(ovr), 41);
    // Old cells 0..30 hold -1e20 apart from cell 4; with history cells 15..30 were the tail,
    // now at 25..40, and cells 15..24 are new. Every cell but 4 must read "no override"; cell 4
    // keeps its override by 0.
    for (int32_t i = 0; i < 41; ++i) EXPECT_EQ(ovr[i], i == 4 ? 0.0 : CMO_NO_OVERRIDE) << i;
    d.run([&] { cm_remove_group(deal, 3); });
  }
  deal->run.cmo_collat_cf_restored = 0;
}

// After the group tree is final an existing number (and an empty slot below the top) may still
// be set up; a number above the top may not.
TEST_F(GroupSetup, FinalTree) {
  setup(4);
  deal->groups_final = 1;
  EXPECT_NE(setup(4), nullptr);
  EXPECT_NE(setup(2), nullptr) << "empty slot below the top";
  deal->deal_name = "DEALX";
  const int rc = d.run([&] { cm_setup_group(deal, 5); });
  EXPECT_NE(rc, 0);
  EXPECT_NE(d.msg().find("For deal DEALX new group 5 could not be declared after parsing a deal"),
            std::string::npos)
      << d.msg();
  EXPECT_EQ(deal->top_groupno, 4);
  deal->groups_final = 0;
}

// Removal: the highest group lowers the top past empty slots (never below 0); a middle group
// only clears its slot; group 0, numbers out of range and empty slots do nothing. The table
// keeps its size, so a later set-up above the lowered top loses nothing.
TEST_F(GroupSetup, Removal) {
  for (int32_t n : {0, 1, 4, 6}) setup(n);
  struct Case {
    int32_t n;
    int16_t top_after;
    const char *why;
  } cases[] = {
      {0, 6, "group 0 is never removed"},
      {9, 6, "above the top"},
      {-2, 6, "negative"},
      {5, 6, "empty slot"},
      {4, 6, "a middle group only clears its slot"},
      {6, 1, "the highest: down past the empty slots 5, 4, 3 and 2"},
      {1, 0, "the last but group 0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    ASSERT_EQ(d.run([&] { cm_remove_group(deal, c.n); }), 0) << d.msg();
    EXPECT_EQ(deal->top_groupno, c.top_after);
    if (c.n > 0 && c.n <= 6) {
      EXPECT_EQ(deal->v_groups[c.n], nullptr);
    }
  }
  EXPECT_NE(deal->v_groups[0], nullptr);
  EXPECT_EQ(deal->max_groupno, 6);
  group *g3 = setup(3);
  ASSERT_NE(g3, nullptr);
  EXPECT_EQ(deal->top_groupno, 3);
  EXPECT_NE(deal->v_groups[0], nullptr) << "group 0 survives the re-extension";
}

// The whole-deal teardown releases every group with all it owns; the tracking hook sees every
// block of the groups go.
TEST_F(GroupSetup, TeardownReleasesGroups) {
  const size_t live = hook.live.size();
  group *g = setup(2);
  ASSERT_NE(g, nullptr);
  g->gp_vsubgroups = cmo_alloc_vector<int16_t>(deal, 4);
  g->GP_vp_misc[0] = cmo_alloc_vector<double>(deal, 31);
  g->run.gp_xrs = cmo_alloc_vector<xrs_band *>(deal, CMO_GP_XRS_SLOTS);
  g->run.gp_xrs[0] = cmo_alloc_record<xrs_band>(deal);
  g->run.gp_xrs[0]->xb_v[3] = cmo_alloc_vector<double>(deal, 31);
  setup(0);
  ASSERT_GT(hook.live.size(), live);
  d.run([&] { cmo_groups_free(deal); });
  EXPECT_EQ(deal->v_groups, nullptr);
  EXPECT_EQ(hook.live.size(), live);
  d.run([&] { cmo_groups_free(deal); }); // no table: nothing to do
  group *none = nullptr;
  cm_free_group(deal, &none);
  cm_free_group(deal, nullptr);
}

} // namespace
