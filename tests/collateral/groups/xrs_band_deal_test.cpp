// A deal with rate bands from its file to its collateral periods: the XRSBANDS fixture is opened
// and run through the public interface, and its pools' default band fractions, its groups' band
// amounts and its band pseudo groups are checked against the pools' net rates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/handle/opened_deal.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "collateral/groups/coll_queries.h"
#include "deal/items/group_record.h"
#include "deal/items/pools.h"
#include "deal/record/deal.h"

namespace {

// The XRSBANDS fixture deal parsed and run: each pool gets its default fractions from its net
// rate (4.75 between the bands at 4.0 and 5.5: half in each; 7.5 above the top band: all in
// it), and every period of the run adds each group's collateral into its bands, and into the
// bands' pseudo subset groups, in those fractions.
TEST(XrsBandDeal, ParsedFractionsCarryThroughTheRun) {
  const std::string dir = std::string(OCMO_TEST_DATA) + "/collateral/xrsbands";
  OpenedDeal d("XRSBANDS", dir + " " + dir);
  ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  cmop deal = d.deal();
  const std::vector<double> want[] = {{}, {0.5, 0.5, 0.0}, {0.0, 0.0, 1.0}}; // by group
  for (const pool *pip = deal->run.pools; pip; pip = pip->pi_next) {
    SCOPED_TRACE(pip->pi_pnum);
    ASSERT_NE(pip->pi_xrs_frac, nullptr);
    for (int32_t i = 0; i < 3; ++i) EXPECT_NEAR(pip->pi_xrs_frac[i], want[pip->pi_groupno][i], 1e-12);
  }
  double speeds[2] = {0.0, 6.0};
  ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  int32_t band_groups = 0;
  for (int32_t no = 0; no <= deal->top_groupno; ++no) {
    const group *x = deal->v_groups[no];
    if (!x || x->gp_kind != CMO_GROUP_XRS || x->gp_nsubgroups < 1) continue;
    const group *g = deal->v_groups[x->gp_vsubgroups[0]];
    const double f = want[g->gp_no][x->gp_vxrs[0]->xrs_bandno - 1];
    ++band_groups;
    for (int32_t p = 1; p <= 24; ++p) {
      SCOPED_TRACE(p);
      EXPECT_NEAR(x->run.gp_mb.mb_vprincipal[p], f * g->run.gp_mb.mb_vprincipal[p], 1e-6) << "group " << no;
      EXPECT_NEAR(x->run.gp_mb.mb_vbalance[p], f * g->run.gp_mb.mb_vbalance[p], 1e-6) << "group " << no;
    }
  }
  EXPECT_EQ(band_groups, 6) << "three band groups of each group";
  for (int32_t no = 1; no <= 2; ++no) {
    const group *g = deal->v_groups[no];
    const mb &m = g->run.gp_mb;
    ASSERT_EQ(g->gp_nxrs, 3);
    EXPECT_GT(m.mb_vprincipal[12], 0.0);
    for (int32_t i = 0; i < 3; ++i) {
      double *const *v = g->gp_vxrs[i]->xrs_v;
      for (int32_t p = 1; p <= 24; ++p) {
        SCOPED_TRACE(p);
        const double f = want[no][i];
        EXPECT_NEAR(v[CMO_COLL_P_PRINC_TOT][p], f * m.mb_vprincipal[p], 1e-6) << "group " << no << " band " << i + 1;
        EXPECT_NEAR(v[CMO_COLL_P_SCHEDULED][p], f * m.mb_vschedprincipal[p], 1e-6);
        EXPECT_NEAR(v[CMO_COLL_P_COLL_ENDBAL][p], f * m.mb_vbalance[p], 1e-6);
      }
    }
  }
}

} // namespace
