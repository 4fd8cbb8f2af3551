// Group set-up and removal: the number limits of deal files and other sources, the table's
// slots, vector sizing and growth (history cells and the override vectors' "no override"
// cells), the final group tree, and removal with its lowering of top_groupno.
#include "deal/items/group_setup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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
  EXPECT_EQ(entries(g->run.GP_vexcessintcash), 31);
  EXPECT_EQ(entries(g->run.GP_vblnext_fee), 31);
  EXPECT_NE(g->run.gp_mb.mb_vprincipal, nullptr);
  for (int32_t i = 0; i < CMO_GP_NLOANCB_SIZED; ++i) EXPECT_EQ(entries(g->GP_vloancb[i]), 31);
  EXPECT_EQ(g->GP_vloancb[CMO_GP_NLOANCB_SIZED], nullptr) << "the other loan-callback vectors";
  EXPECT_EQ(g->GP_vp_misc[0], nullptr) << "override vectors are made by their setters";
  // The deal's vectors are now made for its size: the size is unchanged for the next call.
  deal->alloc_vect_len = deal->vect_len;
  const size_t live = hook.live.size();
  double *first = g->run.GP_vbondvals;
  setup(1);
  EXPECT_EQ(hook.live.size(), live);
  EXPECT_EQ(g->run.GP_vbondvals, first);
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
    double *&v = g->run.GP_vservcash;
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

// Each conditional vector of the two sets exists exactly when its switch is on: the collateral
// items the expressions use, the deal's collateral kinds and the FORB_NEW_DEF_AMT mark.
TEST_F(GroupSetup, ConditionalVectorsFollowTheirSwitches) {
  using run_vect = double *group_run::*;
  struct Case {
    void (*on)(cmop);
    void (*off)(cmop);
    std::vector<run_vect> made;
    const char *why;
  } cases[] = {
      {[](cmop x) { x->items.coll_need_flags = CMO_COLL_SYM_WAL_PRINC; },
       [](cmop x) { x->items.coll_need_flags = 0; },
       {&group_run::GP_vwal_princ_a, &group_run::GP_vwal_princ_b}, "WAL_PRINC pair"},
      {[](cmop x) { x->items.coll_need_flags = CMO_COLL_SYM_N_UNITS; },
       [](cmop x) { x->items.coll_need_flags = 0; }, {&group_run::GP_vn_units}, "N_UNITS"},
      {[](cmop x) { x->uses_forb_new_def_amt = 1; }, [](cmop x) { x->uses_forb_new_def_amt = 0; },
       {&group_run::GP_vforb_new_def_amt}, "FORB_NEW_DEF_AMT"},
      {[](cmop x) { x->items.coll_need_flags = CMO_COLL_SYM_NET_LIFECAP; },
       [](cmop x) { x->items.coll_need_flags = 0; }, {&group_run::GP_vnetlifecap_amt}, "COLL_NET_LIFECAP"},
      {[](cmop x) { x->items.coll_need_flags = CMO_COLL_SYM_REMTERM; },
       [](cmop x) { x->items.coll_need_flags = 0; }, {&group_run::GP_vremterm_amt}, "COLL_REMTERM"},
      {[](cmop x) { x->has_arm_loans = 1; }, [](cmop x) { x->has_arm_loans = 0; },
       {&group_run::GP_vbal_due, &group_run::GP_vservcash_due}, "adjustable-rate collateral"},
      {[](cmop x) { x->items.coll_need_flags = CMO_COLL_SYM_XRS_IO_RATE; },
       [](cmop x) { x->items.coll_need_flags = 0; }, {&group_run::GP_vxrs_io_amt},
       "XRS_IO_RATE without an unmodified-rate setting"},
      {[](cmop x) { x->items.coll_need_flags = CMO_COLL_SYM_XRS_IO_RATE | CMO_COLL_SYM_UNMODIFIED; },
       [](cmop x) { x->items.coll_need_flags = 0; },
       {&group_run::GP_vxrs_io_amt, &group_run::GP_vunmod_xrs_io_amt}, "XRS_IO_RATE, unmodified"},
  };
  const run_vect all[] = {&group_run::GP_vwal_princ_a,   &group_run::GP_vwal_princ_b,
                          &group_run::GP_vn_units,       &group_run::GP_vforb_new_def_amt,
                          &group_run::GP_vnetlifecap_amt, &group_run::GP_vremterm_amt,
                          &group_run::GP_vbal_due,       &group_run::GP_vservcash_due,
                          &group_run::GP_vxrs_io_amt,    &group_run::GP_vunmod_xrs_io_amt};
  int32_t n = 1;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    c.on(deal);
    group *g = setup(n++);
    c.off(deal);
    ASSERT_NE(g, nullptr);
    for (run_vect v : all) {
      const bool want = std::find(c.made.begin(), c.made.end(), v) != c.made.end();
      EXPECT_EQ(entries(g->run.*v), want ? 31 : 0);
    }
  }
  // The student-loan and reverse-mortgage sets: every vector and both vectors of each pair.
  deal->has_student_loans = 1;
  deal->pseudo.cmo_has_reverse_mortgage = 1;
  group *g = setup(n);
  deal->has_student_loans = 0;
  deal->pseudo.cmo_has_reverse_mortgage = 0;
  ASSERT_NE(g, nullptr);
  for (double *v : g->run.GP_vstl) EXPECT_EQ(entries(v), 31);
  for (double **pair : g->run.GP_vstl_pairs) {
    ASSERT_EQ(entries(pair, sizeof(double *)), 2);
    EXPECT_EQ(entries(pair[0]), 31);
    EXPECT_EQ(entries(pair[1]), 31);
  }
  for (double *v : g->run.GP_vrml) EXPECT_EQ(entries(v), 31);
}

// Growth reaches every vector of both sets that exists, keeping its values; vectors that only
// grow when present stay absent otherwise; a band's item vectors grow by plain enlargement (no
// tail move); vectors outside the two sets keep their size.
TEST_F(GroupSetup, GrowthReachesBothSets) {
  deal->run.cmo_collat_cf_restored = 1;
  deal->items.coll_need_flags = CMO_COLL_SYM_WAL_PRINC | CMO_COLL_SYM_REMTERM;
  deal->has_student_loans = 1;
  group *g = setup(2);
  ASSERT_NE(g, nullptr);
  group_run &r = g->run;
  r.GP_vlossaccum_ovrd = cmo_alloc_vector<double>(deal, 31);
  r.GP_vpmt_delinq[4] = cmo_alloc_vector<double>(deal, 31);
  r.GP_vdelinqmon = cmo_alloc_vector<double *>(deal, 3);
  r.GP_vdelinqmon[1] = cmo_alloc_vector<double>(deal, 31);
  r.GP_vcoupon = cmo_alloc_vector<double>(deal, 31);
  g->gp_vxrs = cmo_alloc_vector<xrs_band *>(deal, CMO_GP_XRS_SLOTS);
  g->gp_vxrs[0] = cmo_alloc_record<xrs_band>(deal);
  g->gp_nxrs = 1;
  ASSERT_NE(setup(2), nullptr) << "the second set makes the band's vectors";
  xrs_band *b = g->gp_vxrs[0];
  double *band = b->xrs_v[6];
  ASSERT_EQ(entries(band), 31);
  band[30] = 4.0;
  ASSERT_EQ(entries(b->xrs_vextra), 31) << "the band keeps delinquent amounts like its group";
  EXPECT_EQ(b->xrs_vtriple, nullptr) << "the by-month triple waits for a loan that posts";
  b->xrs_vtriple = cmo_alloc_vector<double *>(deal, 3);
  b->xrs_vtriple[2] = cmo_alloc_vector<double>(deal, 31);
  // Cell 2 (a period) and cell 30 (the last, a history cell) of each vector hold marks.
  double *const *history[] = {&r.GP_vexcessintcash, &r.GP_vsale_gains,  &r.GP_vwal_princ_b,
                              &r.GP_vlossaccum_ovrd, &r.GP_vpmt_delinq[4], &r.GP_vdelinqmon[1],
                              &r.GP_vremterm_amt,   &r.GP_vstl[8],       &r.GP_vstl_pairs[6][1],
                              &r.GP_vdelinq,        &b->xrs_vextra,      &b->xrs_vtriple[2]};
  for (double *const *v : history) {
    (*v)[2] = 1.0;
    (*v)[30] = 2.0;
  }
  grow_to(20);
  ASSERT_NE(setup(2), nullptr);
  for (double *const *v : history) {
    SCOPED_TRACE(v - history[0]);
    ASSERT_EQ(entries(*v), 41);
    EXPECT_EQ((*v)[2], 1.0);
    EXPECT_EQ((*v)[40], 2.0) << "the history cells move to the new end";
    EXPECT_EQ((*v)[30], 0.0);
  }
  EXPECT_EQ(entries(r.GP_vpmt_delinq[0]), 0) << "grown only when present";
  EXPECT_EQ(r.GP_vdelinqmon[0], nullptr);
  EXPECT_EQ(b->xrs_vtriple[0], nullptr);
  EXPECT_EQ(entries(r.GP_vcoupon), 31) << "outside the two sets";
  band = g->gp_vxrs[0]->xrs_v[6];
  ASSERT_EQ(entries(band), 41);
  EXPECT_EQ(band[30], 4.0) << "band vectors are enlarged in place";
  EXPECT_EQ(band[40], 0.0);
  deal->run.cmo_collat_cf_restored = 0;
  deal->items.coll_need_flags = 0;
  deal->has_student_loans = 0;
}

// The additional bond-value vectors follow bvdef_list: one per definition, a longer list widens
// the array keeping the old vectors, a shorter one releases the entries past it while the count
// stays.
TEST_F(GroupSetup, AdditionalBondValueVectors) {
  deal->bv.bvdef_list = {"A", "B"};
  group *g = setup(1);
  ASSERT_NE(g, nullptr);
  group_run &r = g->run;
  ASSERT_EQ(r.gp_nbvdefs, 2);
  double *first = r.GP_vbvdefs[0];
  EXPECT_EQ(entries(first), 31);
  EXPECT_EQ(entries(r.GP_vbvdefs[1]), 31);
  deal->bv.bvdef_list.push_back("C");
  grow_to(12);
  ASSERT_NE(setup(1), nullptr);
  ASSERT_EQ(r.gp_nbvdefs, 3);
  EXPECT_EQ(entries(r.GP_vbvdefs, sizeof(double *)), 3);
  EXPECT_EQ(entries(r.GP_vbvdefs[0]), 33) << "the old vector, grown";
  EXPECT_EQ(entries(r.GP_vbvdefs[2]), 33);
  deal->bv.bvdef_list = {"A"};
  grow_to(14);
  ASSERT_NE(setup(1), nullptr);
  EXPECT_EQ(r.gp_nbvdefs, 3) << "the count stays";
  EXPECT_EQ(entries(r.GP_vbvdefs[0]), 35);
  EXPECT_EQ(r.GP_vbvdefs[1], nullptr);
  EXPECT_EQ(r.GP_vbvdefs[2], nullptr);
  deal->bv.bvdef_list.clear();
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
  g->gp_vxrs = cmo_alloc_vector<xrs_band *>(deal, CMO_GP_XRS_SLOTS);
  g->gp_vxrs[0] = cmo_alloc_record<xrs_band>(deal);
  g->gp_vxrs[0]->xrs_v[3] = cmo_alloc_vector<double>(deal, 31);
  g->gp_nxrs = 1;
  // A months-back loan-status slot sharing its record with gp_loanstat is released once.
  g->run.gp_loanstat[2] = cmo_alloc_record<loanstat>(deal);
  g->run.gp_loanstat_prev[2] = g->run.gp_loanstat[2];
  g->run.gp_loanstat_prev[3] = cmo_alloc_record<loanstat>(deal);
  g->run.gp_intshort[INTSHORT_SSRA] = cmo_alloc_record<cmo_intshort_rec>(deal);
  g->run.gp_intshort[INTSHORT_SSRA]->is_v = cmo_alloc_vector<double>(deal, 31);
  g->gp_cash_pip = cmo_alloc_record<group::cash_coll>(deal);
  g->gp_cash_pip->v = cmo_alloc_vector<double>(deal, 31);
  g->gp_vassoc = cmo_alloc_vector<int16_t>(deal, 2);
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
