// Scenario copies of the group table: what is copied fresh, what stays shared, and the release.
#include "deal/runstate/group_copies.h"

#include <gtest/gtest.h>

#include "deal/items/group_record.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/runstate/run_fixture.h"

namespace {

// Checks that cmogroup_scen_cpyalloc gives the deal's groups copies that can be changed without
// touching the source, and that cmogroup_scen_free releases just what the copies hold. SetUp
// builds the source table by hand: a filled group in slot 0, nothing in slot 1 and an unfilled
// group in slot 2. The tests copy it, compare pointers and marker values, write into the copy and
// compare the number of live allocations before and after. The groups are fixture members, so only
// what hangs from them is allocated and released.
struct GroupCopies : RunFixture {
  group *table[3] = {};
  group g0, g2;
  void SetUp() override {
    RunFixture::SetUp();
    deal->vect_len = 10;
    ASSERT_EQ(d.run([&] { cmomb_alloc_realloc(deal, &g0.run.gp_mb, CMO_MB_GROUP, 0); }), 0);
    g0.run.gp_mb.mb_vbalance[3] = 42.0;
    g0.run.GP_vnetrate_due_amt = cmo_alloc_vector<double>(deal, 31);
    g0.run.GP_vnetrate_due_amt[30] = 7.0;
    // Goes with the band vector below: a loan-status band has the XRS count plus 2 entries, here 3
    // + 2 = 5.
    g0.gp_nxrs = 3;
    g0.run.gp_loanstat[4] = cmo_alloc_record<loanstat>(deal);
    g0.run.gp_loanstat[4]->ls_vbands = cmo_alloc_vector<double *>(deal, CMO_LOANSTAT_NBANDS);
    g0.run.gp_loanstat[4]->ls_vbands[1] = cmo_alloc_vector<double>(deal, 5);
    g0.run.gp_loanstat[4]->ls_vbands[1][2] = 3.0;
    g0.gp_vxrs = cmo_alloc_vector<xrs_band *>(deal, CMO_GP_XRS_SLOTS);
    g0.gp_vxrs[0] = cmo_alloc_record<xrs_band>(deal);
    g0.gp_vxrs[0]->xrs_v[16] = cmo_alloc_vector<double>(deal, 31);
    g0.gp_vxrs[0]->xrs_vextra = cmo_alloc_vector<double>(deal, 31);
    g0.gp_vxrs[0]->xrs_vextra[3] = 5.0;
    table[0] = &g0;
    table[2] = &g2;
    deal->v_groups = table;
    // The highest group number, not the count: slots 0 to 2 are in use, with the gap at 1.
    deal->top_groupno = deal->max_groupno = 2;
  }
  void TearDown() override {
    group_run &r = g0.run;
    cmo_mb_free(deal, &r.gp_mb);
    cmo_release(deal, r.GP_vnetrate_due_amt);
    // Inner vectors go before the record that holds them, because their pointers are read from it.
    cmo_release(deal, r.gp_loanstat[4]->ls_vbands[1]);
    cmo_release(deal, r.gp_loanstat[4]->ls_vbands);
    cmo_release(deal, r.gp_loanstat[4]);
    cmo_release(deal, g0.gp_vxrs[0]->xrs_v[16]);
    cmo_release(deal, g0.gp_vxrs[0]->xrs_vextra);
    cmo_release(deal, g0.gp_vxrs[0]);
    cmo_release(deal, g0.gp_vxrs);
    deal->v_groups = nullptr;
    deal->top_groupno = deal->max_groupno = -1;
  }
};

TEST_F(GroupCopies, CopiesOwnTheirPartsAndShareTheRest) {
  // Counted after SetUp, so the source's own allocations are part of the baseline.
  const size_t live = hook.live.size();
  group **copy = nullptr;
  ASSERT_EQ(d.run([&] { copy = cmogroup_scen_cpyalloc(deal); }), 0) << d.msg();
  EXPECT_EQ(copy[1], nullptr) << "no group with that number";
  ASSERT_NE(copy[0], nullptr);
  group_run &r = copy[0]->run;
  EXPECT_NE(r.gp_mb.mb_vbalance, g0.run.gp_mb.mb_vbalance);
  // loss points at the block it sits in. A plain member-by-member copy would leave it aimed at the
  // source's block, and losses of the copy would land there.
  EXPECT_EQ(r.gp_mb.loss, &r.gp_mb) << "the copy's loss set is its own";
  EXPECT_EQ(r.GP_vnetrate_due_amt[30], 7.0);
  EXPECT_EQ(r.GP_vnetrate_mtgdue_amt, nullptr);
  EXPECT_EQ(entries(r.gp_loanstat[4]->ls_vbands[1]), 5) << "XRS count + 2";
  EXPECT_EQ(r.gp_loanstat[4]->ls_vbands[1][2], 3.0);
  EXPECT_EQ(r.gp_loanstat[0], nullptr);
  xrs_band *band = copy[0]->gp_vxrs[0];
  ASSERT_NE(band, g0.gp_vxrs[0]);
  // The copy's loans post delinquent amounts into its bands: a shared band vector would take
  // them into the source (from another thread, too).
  ASSERT_NE(band->xrs_vextra, g0.gp_vxrs[0]->xrs_vextra);
  EXPECT_EQ(band->xrs_vextra[3], 5.0);
  EXPECT_EQ(band->xrs_vtriple, nullptr);
  // Overwrites the places where the source holds 42.0, 7.0 and 5.0; any vector still shared would
  // show -1 in g0 below.
  r.gp_mb.mb_vbalance[3] = -1;
  r.GP_vnetrate_due_amt[30] = -1;
  band->xrs_vextra[3] = -1;
  EXPECT_EQ(g0.run.gp_mb.mb_vbalance[3], 42.0) << "the source is untouched";
  EXPECT_EQ(g0.run.GP_vnetrate_due_amt[30], 7.0);
  EXPECT_EQ(g0.gp_vxrs[0]->xrs_vextra[3], 5.0);
  // A by-month triple that the copy's loans make is the copy's, released with it.
  band->xrs_vtriple = cmo_alloc_vector<double *>(deal, 3);
  // Only the middle of three slots is filled, so the release has to pass over null slots as well
  // as free the vector and the array around it.
  band->xrs_vtriple[1] = cmo_alloc_vector<double>(deal, 31);
  cmogroup_scen_free(deal, copy);
  // cmogroup_scen_free leaves the array of group pointers to the caller; the live count matches
  // only after both calls.
  cmo_release(deal, copy);
  EXPECT_EQ(hook.live.size(), live) << "the copy releases what it made and nothing else";
  EXPECT_EQ(g0.gp_vxrs[0]->xrs_vextra[3], 5.0);
}

// The run record's vector arrays, shortfall records and loan-status sets are copied fresh; a
// months-back slot that shares its record with gp_loanstat shares the copy, and the release
// frees it once.
TEST_F(GroupCopies, CopiesHoldersShortfallsAndSharedLoanStatus) {
  group_run &s = g0.run;
  // Two slots with only the second filled: the copy must keep the null in slot 0 and duplicate
  // slot 1.
  s.GP_vstl_pairs[3] = cmo_alloc_vector<double *>(deal, 2);
  s.GP_vstl_pairs[3][1] = cmo_alloc_vector<double>(deal, 31);
  s.GP_vstl_pairs[3][1][7] = 8.0;
  s.gp_intshort[INTSHORT_LOSS] = cmo_alloc_record<cmo_intshort_rec>(deal);
  s.gp_intshort[INTSHORT_LOSS]->is_total[1] = 6.0;
  s.gp_intshort[INTSHORT_LOSS]->is_v = cmo_alloc_vector<double>(deal, 31);
  // One record is now reached through two pointers. Copying per pointer would split it in two, and
  // releasing per pointer would free it twice.
  s.gp_loanstat_prev[4] = s.gp_loanstat[4];
  const size_t live = hook.live.size();
  group **copy = nullptr;
  ASSERT_EQ(d.run([&] { copy = cmogroup_scen_cpyalloc(deal); }), 0) << d.msg();
  group_run &r = copy[0]->run;
  ASSERT_NE(r.GP_vstl_pairs[3], s.GP_vstl_pairs[3]);
  EXPECT_EQ(r.GP_vstl_pairs[3][0], nullptr);
  ASSERT_NE(r.GP_vstl_pairs[3][1], s.GP_vstl_pairs[3][1]);
  EXPECT_EQ(r.GP_vstl_pairs[3][1][7], 8.0);
  EXPECT_EQ(r.GP_vstl_pairs[0], nullptr);
  ASSERT_NE(r.gp_intshort[INTSHORT_LOSS], s.gp_intshort[INTSHORT_LOSS]);
  EXPECT_EQ(r.gp_intshort[INTSHORT_LOSS]->is_total[1], 6.0);
  EXPECT_NE(r.gp_intshort[INTSHORT_LOSS]->is_v, s.gp_intshort[INTSHORT_LOSS]->is_v);
  EXPECT_NE(r.gp_loanstat[4], s.gp_loanstat[4]);
  EXPECT_EQ(r.gp_loanstat_prev[4], r.gp_loanstat[4]);
  cmogroup_scen_free(deal, copy);
  cmo_release(deal, copy);
  EXPECT_EQ(hook.live.size(), live);
  // This slot only borrows the record, which TearDown releases through gp_loanstat[4]. The other
  // additions of this test are unknown to TearDown and are released here, inner vectors first.
  s.gp_loanstat_prev[4] = nullptr;
  cmo_release(deal, s.GP_vstl_pairs[3][1]);
  cmo_release(deal, s.GP_vstl_pairs[3]);
  cmo_release(deal, s.gp_intshort[INTSHORT_LOSS]->is_v);
  cmo_release(deal, s.gp_intshort[INTSHORT_LOSS]);
}

TEST_F(GroupCopies, RefusesWithoutATable) {
  deal->v_groups = nullptr;
  EXPECT_NE(d.run([&] { cmogroup_scen_cpyalloc(deal); }), 0);
  EXPECT_NE(d.msg().find("CMOGROUP_SCEN_CPYALLOC:  old_cmo_vgroupp is NULL "), std::string::npos);
  deal->v_groups = table;
}

} // namespace
