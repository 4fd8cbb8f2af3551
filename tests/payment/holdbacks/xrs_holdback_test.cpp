// Account holdbacks on pass-thru bands: the XRS_HOLDBACK groups of a leaf group's bands without
// a group of their own share the leaf group's schedule and withhold its ratio of each band's
// principal on the band itself; an XRS strip group's principal movements reach the band it
// strips; removing the holdback leaves no record that still reads the removed schedule.
#include "payment/holdbacks/xrs_holdback.h"

#include <gtest/gtest.h>

#include <vector>

#include "collateral/groups/coll_queries.h"
#include "collateral/groups/quarterly_deal.h"
#include "deal/items/group_setup.h"
#include "deal/record/deal_alloc.h"
#include "parser/front/expr_prepare.h"
#include "parser/tranches/xrs_groups.h"
#include "payment/holdbacks/holdback_accounts.h"
#include "payment/holdbacks/holdback_setup.h"

namespace {

// Group 0 over leaf group 1, which collects 1,000 of principal a period: 600 in its band 1
// (5%) and 400 in its band 2 (6%). Group 2 is an XRS strip group over band 2 when `strip` is
// set, so that only band 1 has no group of its own.
struct XrsHoldback : QuarterlyDeal {
  group *g[3] = {};
  std::vector<double> holdback{0, 0.1}, release{0, 0.5};

  void build(bool strip) {
    ASSERT_EQ(d.run([&] {
      for (int32_t k = 0; k < 3; ++k) g[k] = cm_setup_group(deal, k);
      cm_add_group_band(deal, g[1], 5.0);
      cm_add_group_band(deal, g[1], 6.0);
      if (!strip) return;
      g[2]->gp_kind = CMO_GROUP_XRS;
      g[2]->gp_formula = cm_pars_expr_str(deal, "1");
      xrs_band *own = cm_add_group_band(deal, g[2], 6.0);
      own->xrs_groupno = 1;
      own->xrs_bandno = 2;
      g[1]->gp_vxrs[1]->xrs_subgroupno = 2;
    }), 0) << d.msg();
    g[0]->gp_nsubgroups = 1;
    g[0]->gp_vsubgroups = cmo_alloc_vector<int16_t>(deal, 1);
    g[0]->gp_vsubgroups[0] = 1;
    g[1]->gp_skip = CMO_GP_GROUND_LINES;
    for (int32_t p = 1; p <= 4; ++p) {
      mb &b = g[1]->run.gp_mb;
      b.mb_vprincipal[p] = b.mb_vcashflow[p] = 1000.0;
      band(1, CMO_COLL_P_PRINC_TOT)[p] = band(1, CMO_COLL_P_PREPAID)[p] = 600.0;
      band(2, CMO_COLL_P_PRINC_TOT)[p] = band(2, CMO_COLL_P_PREPAID)[p] = 400.0;
    }
  }
  double *band(int32_t no, int32_t item) { return g[1]->gp_vxrs[no - 1]->xrs_v[item]; }
  cm_holdback_slots &slots() { return cm_holdback_slots_of(deal); }
  void name_leaf() {
    ocmoahb rec{0, 1, holdback.data(), 1, release.data()};
    ASSERT_EQ(d.run([&] { cm_setup_account_holdback(deal, 1, OCMO_ACCOUNT_PRINCIPAL, &rec); }), 0)
        << d.msg();
  }
  // The leaf group's period and its bands', as the period step runs them.
  void period(int32_t p) {
    deal->clock.collatper = p;
    cm_calc_account_holdback_group(deal, slots(), g[1], OCMO_ACCOUNT_PRINCIPAL);
    cm_calc_xrs_holdbacks(deal, slots(), OCMO_ACCOUNT_PRINCIPAL);
    cm_process_new_holdback_one_group(deal, slots(), g[1], OCMO_ACCOUNT_PRINCIPAL);
    cm_process_new_xrs_holdbacks(deal, slots(), OCMO_ACCOUNT_PRINCIPAL);
  }
};

// 10% held, half released a period later, half written off at once. The leaf group holds 100 of
// its 1,000 (its account before the release): ratio 0.1 in p1, 100 / 1,050 after p2's release of
// 50. Each band withholds that ratio of its principal after its own release: band 1 60 of 600
// (loss 30) in p1, then 60 of 600 + 30 in p2; band 2 40 of 400 (loss 20), then 40 of 420.
TEST_F(XrsHoldback, BandsWithoutAGroupHoldTheLeafGroupsRatioOnTheBand) {
  build(false);
  name_leaf();
  ASSERT_EQ(slots().xrs_groups.size(), 2u) << "one XRS_HOLDBACK group per band";
  const cm_xrs_holdback &x1 = slots().xrs_groups.at({1, 1});
  EXPECT_EQ(x1.xrs_source_bandno, 1);
  EXPECT_DOUBLE_EQ(x1.xrs_source_rate, 5.0);
  const ahbp *leaf = slots().at(1, OCMO_ACCOUNT_PRINCIPAL);
  ASSERT_NE(x1.kinds[OCMO_ACCOUNT_PRINCIPAL], nullptr);
  EXPECT_EQ(x1.kinds[OCMO_ACCOUNT_PRINCIPAL]->ahb_v_release, leaf->ahb_v_release)
      << "the leaf group's schedule is shared";
  EXPECT_EQ(x1.kinds[OCMO_ACCOUNT_INTEREST], nullptr);

  struct Case {
    int32_t p, bandno;
    double princ_tot, loss;
  } cases[] = {{1, 1, 540.0, 30.0}, {1, 2, 360.0, 20.0}, {2, 1, 570.0, 30.0}, {2, 2, 380.0, 20.0}};
  for (int32_t p = 1; p <= 2; ++p) period(p);
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "period " << c.p << " band " << c.bandno);
    EXPECT_DOUBLE_EQ(band(c.bandno, CMO_COLL_P_PRINC_TOT)[c.p], c.princ_tot);
    EXPECT_DOUBLE_EQ(band(c.bandno, CMO_COLL_P_PREPAID)[c.p], c.princ_tot);
    EXPECT_DOUBLE_EQ(band(c.bandno, CMO_COLL_P_LIQUIDATED)[c.p], c.loss);
    EXPECT_DOUBLE_EQ(band(c.bandno, CMO_COLL_P_NET_LOSS)[c.p], c.loss);
  }
  EXPECT_DOUBLE_EQ(g[1]->run.gp_mb.mb_vprincipal[2], 950.0) << "the leaf group holds on its own";

  // The clean-up release empties the bands' schedules onto the current period.
  deal->clock.collatper = 3;
  cm_process_release_xrs_holdbacks(deal, slots(), OCMO_ACCOUNT_PRINCIPAL, true);
  EXPECT_DOUBLE_EQ(band(1, CMO_COLL_P_PRINC_TOT)[3], 600.0 + 30.0);
}

TEST_F(XrsHoldback, AStripGroupMovesTheBandItStripsAndABandWithAGroupHasNoHoldbackGroup) {
  build(true);
  name_leaf();
  EXPECT_EQ(slots().xrs_groups.count({1, 1}), 1u);
  EXPECT_EQ(slots().xrs_groups.count({1, 2}), 0u) << "band 2 has the strip group";
  deal->clock.collatper = 1;
  cm_addto_acct_amt(deal, OCMO_ACCOUNT_PRINCIPAL, g[2], 1, -10.0, 4.0, 1);
  EXPECT_DOUBLE_EQ(band(2, CMO_COLL_P_PRINC_TOT)[1], 390.0);
  EXPECT_DOUBLE_EQ(band(2, CMO_COLL_P_PREPAID)[1], 390.0);
  EXPECT_DOUBLE_EQ(band(2, CMO_COLL_P_LIQUIDATED)[1], 4.0);
  EXPECT_DOUBLE_EQ(g[2]->run.gp_mb.mb_vprincipal[1], -10.0) << "and its own block";
  cm_addto_acct_amt(deal, OCMO_ACCOUNT_PRINCIPAL, g[2], 1, -10.0, 4.0, 0);
  EXPECT_DOUBLE_EQ(band(2, CMO_COLL_P_PRINC_TOT)[1], 390.0) << "without the band flag";
  cm_addto_acct_amt(deal, OCMO_ACCOUNT_INTEREST, g[2], 1, -10.0, 0.0, 1);
  EXPECT_DOUBLE_EQ(band(2, CMO_COLL_P_PRINC_TOT)[1], 390.0) << "interest leaves the band alone";
}

TEST_F(XrsHoldback, RemovingTheLeafGroupsHoldbackTakesTheBandsRecordsWithIt) {
  build(false);
  name_leaf();
  ASSERT_EQ(d.run([&] { cm_setup_account_holdback(deal, 1, OCMO_ACCOUNT_PRINCIPAL, nullptr); }), 0)
      << d.msg();
  for (const auto &[key, x] : slots().xrs_groups)
    EXPECT_EQ(x.kinds[OCMO_ACCOUNT_PRINCIPAL], nullptr) << "band " << key.second;
  period(1);
  EXPECT_DOUBLE_EQ(band(1, CMO_COLL_P_PRINC_TOT)[1], 600.0);
}

} // namespace
