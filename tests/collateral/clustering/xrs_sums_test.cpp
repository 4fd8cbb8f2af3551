// The excess-servicing sums of the weighted-average pools: a banded group's coupon per band from
// its pools' strip fractions, and the WACIO weight and coupon from the rate above the group's
// threshold (its last band, or its XRS_IO_RATE), less XRS_COLL_STRIP; a pool of a banded group
// without strip fractions is left out with a level-1 error.
#include "collateral/clustering/xrs_sums.h"

#include <gtest/gtest.h>

#include "collateral/clustering/pool_deal_fixture.h"
#include "collateral/clustering/wavg_pools.h"
#include "deal/runstate/groups.h"
#include "deal/threads/thread_access.h"
#include "parser/tranches/xrs_groups.h"
#include "support/taking_trap.h"

namespace {

// Group 1 strips at 0 and 5.0: X1 (1e6, net 6.0, fee 0.5, interest 100) three quarters above
// 0, X2 (5e5, net 4.5, interest 50) all in the first band. Group 2 has no bands and an
// XRS_IO_RATE of 4.0: Y (1e6, net 5.0).
struct XrsDeal : PoolDeal {
  void SetUp() override {
    PoolDeal::SetUp();
    ASSERT_EQ(d.run([&] {
      cm_add_group_band(deal, groups[1], 0.0);
      cm_add_group_band(deal, groups[1], 5.0);
    }), 0) << d.msg();
    groups[2]->gp_xrs_io_rate = 4.0;
    strips(add({"X1", 1, 1e6, 1.0, 6.0, 0.5, 360, 300, 60, 100.0, 100.0}), 0.25, 0.75);
    strips(add({"X2", 1, 1e6, 0.5, 4.5, 0.5, 360, 300, 60, 100.0, 50.0}), 1.0, 0.0);
    add({"Y", 2, 1e6, 1.0, 5.0, 0.5, 360, 300, 60, 100.0, 100.0});
  }
  void strips(pool *p, double first, double second) {
    p->pi_xrs_frac = cmo_alloc_vector<double>(deal, CMO_PI_XRS_SLOTS);
    p->pi_xrs_frac[0] = first;
    p->pi_xrs_frac[1] = second;
  }
  void build() { ASSERT_EQ(d.run([&] { cm_make_wavg_pips(deal, nullptr, nullptr); }), 0) << d.msg(); }
};

TEST_F(XrsDeal, BandCouponsAndTheStripAboveTheThreshold) {
  struct Case {
    const char *what;
    double coll_strip;
    double wacio_wt1, wacio_wt2;
  } cases[] = {
      // X1 is 1.0 above the last band's 5.0 on its whole interest; X2's 4.5 is below. Y is 1.0
      // above the XRS_IO_RATE.
      {"no strip", 0.0, 1e6, 1e6},
      // XRS_COLL_STRIP 0.25 takes 0.25 off every net rate first.
      {"a collateral strip", 0.25, 0.75e6, 0.75e6},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    groups[1]->gp_xrs_coll_strip = groups[2]->gp_xrs_coll_strip = c.coll_strip;
    build();
    // Band 0: 1e6 x 0.25 at gross 6.5 and 5e5 x 1.0 at gross 5.0: (1.625e6 + 2.5e6) / 7.5e5.
    EXPECT_DOUBLE_EQ(groups[1]->gp_xrs_coupon[0], 5.5);
    EXPECT_DOUBLE_EQ(groups[1]->gp_xrs_coupon[1], 6.5) << "only X1 is in band 1";
    EXPECT_DOUBLE_EQ(groups[1]->gp_wacio_wt, c.wacio_wt1);
    EXPECT_DOUBLE_EQ(groups[1]->gp_wacio_coupon, 6.5) << "X1's gross rate";
    EXPECT_DOUBLE_EQ(groups[2]->gp_wacio_wt, c.wacio_wt2);
    EXPECT_DOUBLE_EQ(groups[2]->gp_wacio_coupon, 5.5) << "Y's gross rate";
    EXPECT_EQ(groups[0]->gp_wacio_wt, 0.0) << "group 0 has no bands and no threshold";
  }
}

TEST_F(XrsDeal, APoolWithoutStripFractionsIsLeftOut) {
  pool *x2 = deal->run.pools->pi_next;
  cmo_release(deal, x2->pi_xrs_frac);
  for (int32_t level : {0, 1}) {
    SCOPED_TRACE(level);
    cm_thread_get_cmoerrp(deal)->errchk_level = level;
    TakingTrap trap(deal, true);
    build();
    EXPECT_EQ(trap.took(CM_MSG_XRS_FRAC_MISSING), level == 1);
    EXPECT_DOUBLE_EQ(groups[1]->gp_xrs_coupon[0], 6.5) << "X1 alone";
  }
}

} // namespace
