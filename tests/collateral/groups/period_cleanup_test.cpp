// Period clean-up: which group vectors a period's clean-up visits under the deal's usage flags,
// the unset marker of the principal overrides, cell p + 1 of the END rate items, the memory
// block's additional vectors by mask, a re-securitised block emptied at standing balances, the
// rate-band and shortfall records, and the group reset's period limits.
//
// Every vector of the fixture's group 1 (31 cells: 10 periods and the tail) starts at 7 in
// every cell, so a cleared cell reads 0 and an untouched one 7.
#include "collateral/groups/period_cleanup.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "collateral/groups/quarterly_deal.h"
#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/memory_blocks.h"
#include "support/taking_trap.h"

namespace {

constexpr int32_t kCells = 31;
constexpr double kFill = 7.0;

struct PeriodCleanup : QuarterlyDeal {
  group *g = nullptr;
  void SetUp() override {
    QuarterlyDeal::SetUp();
    ASSERT_EQ(d.run([&] { g = cm_setup_group(deal, 1); }), 0) << d.msg();
  }
  // Makes the vector when missing and fills every cell.
  void fill(double *&v, double value = kFill) {
    if (!v) v = cmo_alloc_vector<double>(deal, kCells);
    std::fill(v, v + kCells, value);
  }
};

// The vectors a period's clean-up reaches only under a usage flag stay as they were without
// it, and are cleared with it.
TEST_F(PeriodCleanup, UsageFlagsChooseTheVectors) {
  group_run &r = g->run;
  struct Case {
    double *group_run::*v;
    void (*use)(cmop);
    const char *why;
  } cases[] = {
      {&group_run::GP_vnetrate_mtgdue_amt, [](cmop x) { x->front.uses_coll_netrate_mtgdue = 1; },
       "COLL_NETRATE_MTGDUE"},
      {&group_run::GP_vunmod_netrate_amt,
       [](cmop x) { x->items.coll_need_flags |= CMO_COLL_SYM_UNMODIFIED; }, "unmodified rates"},
      {&group_run::GP_vcoupon, [](cmop x) { x->items.coll_need_flags |= CMO_COLL_SYM_UNMODIFIED; },
       "the MAKECDU interest addition goes with the unmodified rates"},
      {&group_run::GP_vxrs_io_amt,
       [](cmop x) { x->items.coll_need_flags |= CMO_COLL_SYM_XRS_IO_RATE; }, "XRS_IO_RATE"},
      {&group_run::GP_vwal_princ_a, [](cmop x) { x->items.coll_need_flags |= CMO_COLL_SYM_WAL_PRINC; },
       "WAL_PRINC"},
      {&group_run::GP_vbal_due, [](cmop x) { x->has_arm_loans = 1; }, "ARM loans"},
      {&group_run::GP_vnegam, [](cmop x) { x->uses_group_negam = 1; }, "group negative amortisation"},
      {&group_run::GP_vreinv, [](cmop x) { cm_collat_run(x).reinv_state = 6; }, "reinvestment state 6"},
      {&group_run::GP_vnetlifecap_amt,
       [](cmop x) { x->items.coll_need_flags |= CMO_COLL_SYM_NET_LIFECAP; }, "COLL_NET_LIFECAP"},
      {&group_run::GP_vremterm_amt, [](cmop x) { x->items.coll_need_flags |= CMO_COLL_SYM_REMTERM; },
       "COLL_REMTERM"},
      {&group_run::GP_vforb_new_def_amt, [](cmop x) { x->uses_forb_new_def_amt = 1; },
       "FORB_NEW_DEF_AMT"},
      {&group_run::GP_vn_units, [](cmop x) { x->items.coll_need_flags |= CMO_COLL_SYM_N_UNITS; },
       "N_UNITS"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    deal->front.uses_coll_netrate_mtgdue = 0;
    deal->items.coll_need_flags = 0;
    deal->has_arm_loans = deal->uses_group_negam = deal->uses_forb_new_def_amt = 0;
    cm_collat_run(deal).reinv_state = 5;
    fill(r.*c.v);
    cm_cleanup_grp_1per(deal, g, 4, 0);
    EXPECT_EQ((r.*c.v)[4], kFill) << "without the flag";
    c.use(deal);
    cm_cleanup_grp_1per(deal, g, 4, 0);
    EXPECT_EQ((r.*c.v)[4], 0.0) << "with the flag";
    EXPECT_EQ((r.*c.v)[3], kFill) << "other periods untouched";
  }
}

// Student-loan and reverse-mortgage sets follow their deal marks; the loan callbacks, the
// delinquency set and the base vectors are always visited.
TEST_F(PeriodCleanup, VectorSetsAndAlwaysClearedVectors) {
  group_run &r = g->run;
  fill(r.GP_vstl[8]);
  r.GP_vstl_pairs[6] = cmo_alloc_vector<double *>(deal, 2);
  fill(r.GP_vstl_pairs[6][1]);
  fill(r.GP_vrml[7]);
  fill(g->GP_vloancb[6]);
  fill(r.GP_vpmt_delinq[0]);
  fill(r.GP_vpmt_delinq[5]);
  fill(r.GP_vexcessintcash);
  fill(r.GP_vdefeasedbal);
  fill(r.GP_vi_misc[0]);
  fill(g->GP_vp_misc[2]);
  fill(r.gp_mb.mb_vbalance);
  cm_cleanup_grp_1per(deal, g, 2, 0);
  EXPECT_EQ(r.GP_vstl[8][2], kFill) << "no student loans";
  EXPECT_EQ(r.GP_vstl_pairs[6][1][2], kFill);
  EXPECT_EQ(r.GP_vrml[7][2], kFill) << "no reverse mortgages";
  EXPECT_EQ(g->GP_vloancb[6][2], 0.0);
  EXPECT_EQ(r.GP_vpmt_delinq[5][2], 0.0);
  EXPECT_EQ(r.GP_vexcessintcash[2], 0.0);
  EXPECT_EQ(r.GP_vdefeasedbal[2], 0.0);
  EXPECT_EQ(r.gp_mb.mb_vbalance[2], 0.0) << "the group's block";
  EXPECT_EQ(g->GP_vp_misc[2][2], CMO_NO_OVERRIDE) << "a principal override goes back to unset";
  EXPECT_EQ(r.GP_vi_misc[0][2], kFill) << "an interest override keeps its value";
  deal->has_student_loans = 1;
  deal->pseudo.cmo_has_reverse_mortgage = 1;
  cm_cleanup_grp_1per(deal, g, 2, 0);
  EXPECT_EQ(r.GP_vstl[8][2], 0.0);
  EXPECT_EQ(r.GP_vstl_pairs[6][1][2], 0.0);
  EXPECT_EQ(r.GP_vrml[7][2], 0.0);
}

// `last` clears cell p + 1 of the END rate items: the whole-run clean-up up to 5 clears cell 6
// of the net-rate amounts and not cell 7, and cells 1 to 5 of every vector.
TEST_F(PeriodCleanup, WholeRunClearsOneCellPastTheLast) {
  group_run &r = g->run;
  deal->items.coll_need_flags = CMO_COLL_SYM_XRS_IO_RATE;
  fill(r.GP_vnetrate_amt);
  fill(r.GP_vxrs_io_amt);
  fill(r.GP_vservcash);
  g->gp_last_cf_per = 9;
  g->gp_paiddown_per = 4;
  g->gp_paiddown = 1;
  g->gp_bal_a = 100.0;
  cm_cleanup_grp(deal, g, 5);
  for (int32_t p = 0; p <= 6; ++p) {
    EXPECT_EQ(r.GP_vnetrate_amt[p], 0.0) << p;
    EXPECT_EQ(r.GP_vxrs_io_amt[p], 0.0) << p;
  }
  EXPECT_EQ(r.GP_vnetrate_amt[7], kFill);
  EXPECT_EQ(r.GP_vxrs_io_amt[7], kFill);
  EXPECT_EQ(r.GP_vservcash[5], 0.0);
  EXPECT_EQ(r.GP_vservcash[6], kFill) << "only the END rate items reach one cell further";
  EXPECT_EQ(g->gp_last_cf_per, 0);
  EXPECT_EQ(g->gp_paiddown_per, 0);
  EXPECT_EQ(g->gp_paiddown, 0);
  EXPECT_EQ(g->gp_bal_a, 0.0);
}

// The whole-run clean-up frees the per-run vectors: shortfall vectors and three overrides.
TEST_F(PeriodCleanup, WholeRunFreesThePerRunVectors) {
  group_run &r = g->run;
  r.gp_intshort[INTSHORT_LOSS] = cmo_alloc_record<cmo_intshort_rec>(deal);
  fill(r.gp_intshort[INTSHORT_LOSS]->is_v);
  fill(r.GP_vpartprepay_ovrd);
  fill(r.GP_vratedue_ovrd);
  fill(r.GP_vlossaccum_ovrd);
  fill(r.GP_vliqaccum_ovrd);
  cm_cleanup_grp(deal, g, 0);
  EXPECT_EQ(r.gp_intshort[INTSHORT_LOSS]->is_v, nullptr);
  EXPECT_EQ(r.GP_vpartprepay_ovrd, nullptr);
  EXPECT_EQ(r.GP_vratedue_ovrd, nullptr);
  EXPECT_EQ(r.GP_vlossaccum_ovrd, nullptr);
  EXPECT_NE(r.GP_vliqaccum_ovrd, nullptr) << "the liquidation override is not a per-run vector";
}

// The additional vectors of a block are cleared by their mask bits.
TEST_F(PeriodCleanup, AdditionalVectorsByMask) {
  mb &b = g->run.gp_mb;
  for (double *&v : b.mb_vaddl) fill(v);
  b.mb_addlvect_mask = 5;
  cm_cleanup_mb_1per(deal, &b, 3);
  for (int32_t i = 0; i < CMO_MB_NADDLVECTS; ++i)
    EXPECT_EQ(b.mb_vaddl[i][3], i == 0 || i == 2 ? 0.0 : kFill) << i;
  b.mb_addlvect_mask = 1023;
  cm_cleanup_mb_1per(deal, &b, 3);
  for (int32_t i = 0; i < CMO_MB_NADDLVECTS; ++i) EXPECT_EQ(b.mb_vaddl[i][3], 0.0) << i;
  fill(b.mb_vprincipal);
  cm_cleanup_mb_1per(deal, &b, kCells);
  EXPECT_EQ(b.mb_vprincipal[kCells - 1], kFill) << "a cell past the vectors is left alone";
}

// Ignoring a re-securitised block's flows up to period 3 with period 0 kept: cells 0 to 3 hold
// the period-3 balances, cells 1 to 3 have no flows, period 0's flows stay, period 4 is
// untouched.
TEST_F(PeriodCleanup, ReremicBlockStandsAtThePeriodBalance) {
  mb &b = g->run.gp_mb;
  fill(b.mb_vbalance);
  fill(b.mb_vnotional);
  fill(b.mb_vprincipal);
  fill(b.mb_vperforming_bal);
  for (int32_t p = 0; p < kCells; ++p) {
    b.mb_vbalance[p] = 1000.0 - 100 * p;
    b.mb_vnotional[p] = 500.0 - 10 * p;
  }
  cm_ignore_reremic_mb_1per(deal, &b, 3, 1);
  for (int32_t p = 0; p <= 3; ++p) {
    SCOPED_TRACE(p);
    EXPECT_EQ(b.mb_vbalance[p], 700.0);
    EXPECT_EQ(b.mb_vnotional[p], 470.0);
    EXPECT_EQ(b.mb_vperforming_bal[p], 700.0) << "the performing balance takes the balance";
    EXPECT_EQ(b.mb_vprincipal[p], p == 0 ? kFill : 0.0);
  }
  EXPECT_EQ(b.mb_vbalance[4], 600.0);
  EXPECT_EQ(b.mb_vprincipal[4], kFill);
  cm_ignore_reremic_mb_1per(deal, &b, 3, 0);
  EXPECT_EQ(b.mb_vprincipal[0], 0.0) << "without keep0 period 0 is emptied too";
}

// Rate-band records: a group without bands is left alone; with bands every item vector, the
// extra vector and the triple are cleared, and in payment-to-payment mode the balance item's
// next cell as well.
TEST_F(PeriodCleanup, RateBandRecords) {
  xrs_band band{};
  for (double *&v : band.xrs_v) fill(v);
  fill(band.xrs_vextra);
  xrs_band *table[CMO_GP_XRS_SLOTS] = {&band};
  g->gp_vxrs = table;
  g->gp_nxrs = 0;
  cm_cleanup_grp_xrs_1per(deal, g, 2);
  EXPECT_EQ(band.xrs_v[0][2], kFill) << "no bands counted";
  g->gp_nxrs = 1;
  cm_cleanup_grp_xrs_1per(deal, g, 2);
  EXPECT_EQ(band.xrs_v[0][2], 0.0);
  EXPECT_EQ(band.xrs_v[16][2], 0.0);
  EXPECT_EQ(band.xrs_vextra[2], 0.0);
  EXPECT_EQ(band.xrs_v[6][3], kFill);
  deal->pmt2pmt_mode = 1;
  cm_cleanup_grp_xrs_1per(deal, g, 2);
  EXPECT_EQ(band.xrs_v[6][3], 0.0) << "payment-to-payment: the next balance cell";
  EXPECT_EQ(band.xrs_v[5][3], kFill);
  deal->has_xrs_bands = 0;
  fill(band.xrs_v[0]);
  cm_cleanup_grp_1per(deal, g, 2, 0);
  EXPECT_EQ(band.xrs_v[0][2], kFill) << "a deal without bands does not visit them";
  deal->has_xrs_bands = 1;
  cm_cleanup_grp_1per(deal, g, 2, 0);
  EXPECT_EQ(band.xrs_v[0][2], 0.0);
  for (double *&v : band.xrs_v) cmo_release(deal, v);
  cmo_release(deal, band.xrs_vextra);
  g->gp_vxrs = nullptr;
  g->gp_nxrs = 0;
}

// Shortfall records: a negative period zeroes the amounts and totals; a period's clean-up
// reaches the vectors in mode 1 and inside the window of mode 2.
TEST_F(PeriodCleanup, ShortfallRecords) {
  group_run &r = g->run;
  cmo_intshort_rec *rec = r.gp_intshort[INTSHORT_FULLPREPAY] = cmo_alloc_record<cmo_intshort_rec>(deal);
  rec->is_total[0] = 3.0;
  rec->is_total[1] = 4.0;
  g->gp_ns_intshort[INTSHORT_SSRA] = 5.0;
  g->gp_intshort_total = 6.0;
  fill(rec->is_v);
  cm_cleanup_grp_intshort_1per(deal, g, -1);
  EXPECT_EQ(rec->is_total[0], 0.0);
  EXPECT_EQ(rec->is_total[1], 0.0);
  EXPECT_EQ(g->gp_ns_intshort[INTSHORT_SSRA], 0.0);
  EXPECT_EQ(g->gp_intshort_total, 0.0);
  EXPECT_EQ(rec->is_v[0], kFill) << "the amounts only";
  struct Case {
    int8_t mode;
    int32_t p;
    double want;
  } cases[] = {{0, 4, kFill}, {1, 4, 0.0}, {2, 3, kFill}, {2, 4, 0.0}, {2, 6, 0.0}, {2, 7, kFill}};
  deal->intshort_first_per = 4;
  deal->intshort_last_per = 6;
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " period " << c.p);
    deal->intshort_mode = c.mode;
    fill(rec->is_v);
    cm_cleanup_grp_1per(deal, g, c.p, 0);
    EXPECT_EQ(rec->is_v[c.p], c.want);
  }
  rec->is_total[0] = 1.0;
  cm_cleanup_all_grp_intshort(deal, 5);
  EXPECT_EQ(rec->is_total[0], 0.0);
  EXPECT_EQ(rec->is_v[5], 0.0);
}

// The group reset: with `all` it clears up to max + 1 (and max + 2 of the END rate items);
// without it a period past max + 1 does nothing; a full reset zeroes the loss totals.
TEST_F(PeriodCleanup, ResetLimits) {
  group_run &r = g->run;
  const int32_t top = deal->vect_len + 1; // 11
  fill(r.GP_vnetrate_amt);
  fill(r.GP_vservcash);
  g->gp_loss_accum = 9.0;
  g->gp_default_accum = 8.0;
  r.gp_mb.hd.mb_balance = 50.0;
  cm_reset_group_option(deal, 1, 0, top + 1, 0);
  for (int32_t p = 0; p < kCells; ++p) EXPECT_EQ(r.GP_vservcash[p], kFill) << p;
  EXPECT_EQ(g->gp_loss_accum, 9.0) << "not a full reset";
  EXPECT_EQ(r.gp_mb.hd.mb_balance, 0.0) << "the start balance always";
  cm_reset_group_option(deal, 1, 0, top, 0);
  EXPECT_EQ(r.GP_vservcash[top], 0.0);
  EXPECT_EQ(r.GP_vnetrate_amt[top + 1], 0.0) << "one period clean-up is a last one";
  fill(r.GP_vservcash);
  fill(r.GP_vnetrate_amt);
  cm_reset_group(deal, 1, 1, top + 1);
  for (int32_t p = 0; p <= top; ++p) EXPECT_EQ(r.GP_vservcash[p], 0.0) << p;
  EXPECT_EQ(r.GP_vservcash[top + 1], kFill);
  EXPECT_EQ(r.GP_vnetrate_amt[top + 1], 0.0);
  EXPECT_EQ(r.GP_vnetrate_amt[top + 2], kFill);
  EXPECT_EQ(g->gp_loss_accum, 0.0);
  EXPECT_EQ(g->gp_default_accum, 0.0);
}

// A bad group number reports the group and changes nothing when the error comes back.
TEST_F(PeriodCleanup, BadGroupNumber) {
  TakingTrap trap(deal);
  cm_reset_group(deal, 9, 1, 3);
  EXPECT_TRUE(trap.took("can't find GROUP# 9"));
}

} // namespace
