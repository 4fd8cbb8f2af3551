// The initial-balance check of the XRS tranches against the strip balances of the collateral.
#include "parser/validation/xrs_init_balances.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "deal/items/group_record.h"
#include "deal/items/pool_lists.h"
#include "deal/items/pool_record.h"
#include "parser/tranches/tranche_fixture.h"
#include "parser/validation/xrs_bands.h"
#include "support/taking_trap.h"

namespace {

// Ground group 1 with the bands 0, 6.5 and 8; one pool of 1,000 at 6.0 with a servicing fee of
// 0.25 and its fractions in the three bands (the middle one the rest); one XRS block of 100 in group 1 per strip asked.
struct InitBalDeal : TrancheDeal {
  pool *pip = nullptr;
  InitBalDeal(double po_frac, double io_frac, int32_t level = 10) : TrancheDeal(level) {
    cm_set_tolerance_defaults(&deal);
    add_group(0);
    group *g1 = add_group(1);
    g1->gp_skip = 2;
    for (double r : {0.0, 6.5, 8.0}) cm_setup_xrs(&deal, g1, r, 0);
    pip = cm_new_pip(&deal);
    pip->pi_groupno = 1;
    pip->pi_origbal = 1000.0;
    pip->pi_factor = 1.0;
    pip->pi_pct = 100.0;
    pip->pi_wac = 6.0;
    pip->pi_servfee = 0.25;
    pip->pi_xrs_frac = cmo_alloc_vector<double>(&deal, CMO_PI_XRS_SLOTS);
    pip->pi_xrs_frac[0] = po_frac;
    pip->pi_xrs_frac[1] = 1.0 - po_frac - io_frac;
    pip->pi_xrs_frac[2] = io_frac;
    deal.run.pools = pip;
  }
  ~InitBalDeal() { cm_free_pool_list(&deal, deal.run.pools); }
  blkp strip(int32_t no, int8_t selector, double origbal) {
    trp t = add_tranche(no, no == 1 ? "PO" : "S", 1, 1);
    blkp b = t->t_blocks->blk;
    b->blk_xrs_strip = selector;
    b->blk_is_xrs = 1;
    b->blk_origbal = origbal;
    return b;
  }
  int run() { return land([&] { cm_validate_xrs_init_bal(&deal); }); }
};

std::string fmt(const char *f, double a, double b) {
  char buf[256];
  std::snprintf(buf, sizeof buf, f, a, b);
  return buf;
}

// 100.005 against 100.00 is within the default tolerance of 0.01; 100.05 is not.
TEST(XrsInitBalances, PrincipalOnlyStrip) {
  {
    InitBalDeal d(0.100005, 0.0);
    d.strip(1, -1, 100.0);
    EXPECT_EQ(d.run(), 0) << d.msg();
  }
  InitBalDeal d(0.10005, 0.0);
  d.strip(1, -1, 100.0);
  ASSERT_NE(d.run(), 0);
  EXPECT_NE(d.msg().find("XRS_PO tranche bal ($100.00) != the calc'ed XRS_PO bal ($100.05) from "
                         "the collat. (diff 0.05 > TOLERANCE XRS_BAL 0.01)"),
            std::string::npos)
      << d.msg();
  // The advice: one discount pool of T / F = 100 / 0.10005 at the pool's 6.0 and 6.25, the
  // rest of the deal's 1,000 as premium pool; a single pool's fraction would be T / 1,000.
  const double discount = 100.0 / 0.10005;
  char advice[256];
  std::snprintf(advice, sizeof advice,
                "To adjust collat, set discount pool bal => $%.2f (now $1000.00 @6.0000WAC "
                "6.2500net), premium pool bal => $%.2f (now $0.00)",
                discount, 1000.0 - discount);
  EXPECT_NE(d.msg().find(advice), std::string::npos) << d.msg();
  EXPECT_NE(d.msg().find(fmt("XRS_PO keyword fraction =>\n %.14f\n %.14f", 0.1, 0.10005)),
            std::string::npos)
      << d.msg();
}

TEST(XrsInitBalances, Reports) {
  struct Case {
    int8_t selector;
    double origbal;
    int32_t level;
    const char *message; // NULL: none
    const char *why;
  } cases[] = {
      // The IO strip holds 1,000 x 0.4 = 400.
      {-2, 400.0, 10, nullptr, "IO strip in balance"},
      {-2, 390.0, 10,
       "XRS_IO tranche bal ($390.00) != the calc'ed XRS_IO bal ($400.00) from the collat. (diff "
       "10.00 > TOLERANCE XRS_BAL 0.01)",
       "IO strip short"},
      {-2, 390.0, 1, nullptr, "the check runs at MODERATE only"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    InitBalDeal d(0.1, 0.4, c.level);
    d.strip(1, -1, 100.0);
    d.strip(2, c.selector, c.origbal);
    if (!c.message) {
      EXPECT_EQ(d.run(), 0) << d.msg();
      continue;
    }
    EXPECT_NE(d.run(), 0);
    EXPECT_NE(d.msg().find(c.message), std::string::npos) << d.msg();
  }
}

// Blocks that name bands by their XRS keyword: one band counts into the tranche balance, a
// block over several bands into the upper end of the accepted range.
TEST(XrsInitBalances, BandLists) {
  const char *band0 = "XRS(with pass_thru_rate 0.000) tranche bal ($0.00) for group GROUP 1 != the "
                      "calc'ed XRS bal ($100.00) from the collat. (diff 100.00 > TOLERANCE XRS_BAL "
                      "0.01)";
  InitBalDeal d(0.1, 0.4);
  group *g1 = d.deal.v_groups[1];
  blkp one = d.strip(1, 2, 450.0);
  xrs_band *band2[] = {g1->gp_vxrs[1]};
  one->blk_xrs_bands = band2;
  one->blk_nxrs_bands = 1;
  {
    TakingTrap trap(&d.deal, true);
    ASSERT_EQ(d.run(), 0) << d.msg();
    EXPECT_TRUE(trap.took(band0));
    EXPECT_TRUE(trap.took("XRS(with pass_thru_rate 6.500) tranche bal ($450.00) for group GROUP 1 "
                          "!= the calc'ed XRS bal ($500.00) from the collat. (diff 50.00 > "
                          "TOLERANCE XRS_BAL 0.01)"));
    EXPECT_TRUE(trap.took("XRS(with pass_thru_rate 8.000) tranche bal ($0.00) for group GROUP 1 "
                          "!= the calc'ed XRS bal ($400.00) from the collat. (diff 400.00"));
  }
  // A second block over bands 2 and 3: band 2's range 450 .. 530 holds its 500; band 3 has 80
  // in its range only.
  blkp two = d.strip(2, -3, 80.0);
  xrs_band *bands23[] = {g1->gp_vxrs[1], g1->gp_vxrs[2]};
  two->blk_xrs_bands = bands23;
  two->blk_nxrs_bands = 2;
  {
    TakingTrap trap(&d.deal, true);
    ASSERT_EQ(d.run(), 0) << d.msg();
    EXPECT_TRUE(trap.took(band0));
    EXPECT_FALSE(trap.took("pass_thru_rate 6.500"));
    EXPECT_TRUE(trap.took("XRS(with pass_thru_rate 8.000) tranche bal (range $0.00 to $80.00) for "
                          "group GROUP 1 != the calc'ed XRS bal ($400.00) from the collat. (diff "
                          "320.00 > TOLERANCE XRS_BAL 0.01)"));
  }
  one->blk_xrs_bands = two->blk_xrs_bands = nullptr;
  one->blk_nxrs_bands = two->blk_nxrs_bands = 0;
}

// Reports come back when a trap takes them: every band is still checked. The plain strip
// (band 2) has no report of its own in single form, and notional and non-XRS blocks do not count.
TEST(XrsInitBalances, TakenReportsGoOn) {
  InitBalDeal d(0.2, 0.3);
  d.strip(1, -1, 100.0);
  d.strip(2, 0, 10.0);
  d.strip(3, -1, 50.0)->blk_notional = 1;
  d.strip(4, -1, 50.0)->blk_is_xrs = 0;
  d.strip(5, -2, 100.0);
  TakingTrap trap(&d.deal, true);
  ASSERT_EQ(d.run(), 0) << d.msg();
  EXPECT_TRUE(trap.took("XRS_PO tranche bal ($100.00) != the calc'ed XRS_PO bal ($200.00)"));
  EXPECT_TRUE(trap.took("XRS_IO tranche bal ($100.00) != the calc'ed XRS_IO bal ($300.00)"));
  EXPECT_EQ(trap.messages.size(), 2u);
}

} // namespace
