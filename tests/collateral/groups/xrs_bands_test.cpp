// XRS rate bands: the standard band fractions of a net rate (between two rates, on a rate, above
// the top, just below and below the lowest), a pool period added into two bands in its
// fractions (balloon principal as prepaid, losses and recoveries, forbearance recoveries), the
// fraction checks, and the band values set and read at the current collateral period.
#include "collateral/groups/xrs_bands.h"

#include <gtest/gtest.h>

#include <vector>

#include "collateral/groups/coll_queries.h"
#include "collateral/groups/posting_fixture.h"
#include "deal/threads/thread_access.h"
#include "support/taking_trap.h"

namespace {

constexpr double kRates[] = {5.0, 6.0, 7.0};
constexpr int32_t kNRates = 3;

double fraction(cmop deal, int32_t band, double rate, const pool *pip = nullptr) {
  return cm_std_xrsfrac_calc(deal, band, rate, kNRates, kRates, pip, "STD_XRSFRAC_CALC: ");
}

// The fractions of each band for rates of 5, 6 and 7 percent, worked out by hand: a rate
// between two band rates gives the pair whose weighted rate is the net rate.
TEST_F(PoolPosting, StandardFractionsOfANetRate) {
  TestPool &empty = add_pool(1, 1, 6.0, 0.0);
  empty.pip.pi_origbal = 0.0;
  struct Case {
    double rate;
    const pool *pip;
    double f[kNRates];
  } cases[] = {
      {5.5, nullptr, {0.5, 0.5, 0.0}},     {6.25, nullptr, {0.0, 0.75, 0.25}},
      {6.0, nullptr, {0.0, 1.0, 0.0}},     {5.0, nullptr, {1.0, 0.0, 0.0}},
      {7.0, nullptr, {0.0, 0.0, 1.0}},     {9.0, nullptr, {0.0, 0.0, 1.0}},
      {4.9999995, nullptr, {1.0, 0.0, 0.0}}, {4.0, &empty.pip, {1.0, 0.0, 0.0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "rate " << c.rate);
    double sum = 0.0, weighted = 0.0;
    for (int32_t b = 1; b <= kNRates; ++b) {
      double f = 0.0;
      ASSERT_EQ(d.run([&] { f = fraction(deal, b, c.rate, c.pip); }), 0) << d.msg();
      EXPECT_NEAR(f, c.f[b - 1], 1e-12) << "band " << b;
      sum += f;
      weighted += f * kRates[b - 1];
    }
    EXPECT_NEAR(sum, 1.0, 1e-6);
    if (c.rate > kRates[0] && c.rate < kRates[kNRates - 1]) {
      EXPECT_NEAR(weighted, c.rate, 1e-12);
    }
  }
}

// A rate below the lowest band rate by 1e-6 or more is an error, naming the pool when there
// is one whose original balance is not 0; the fraction that comes back is 0.
TEST_F(PoolPosting, NetRateBelowTheLowestBand) {
  TestPool &a = add_pool(1, 1, 6.0, 0.0);
  a.pip.pi_origbal = 1000.0;
  struct Case {
    const pool *pip;
    const char *message;
  } cases[] = {
      {nullptr, "STD_XRSFRAC_CALC: netrate lower than the lowest XRS rate"},
      {&a.pip, "STD_XRSFRAC_CALC: pool#(P1): netrate lower than the lowest XRS rate"},
  };
  for (const Case &c : cases) {
    TakingTrap trap(deal);
    EXPECT_EQ(fraction(deal, 1, 4.999, c.pip), 0.0);
    EXPECT_TRUE(trap.took(c.message)) << c.message;
  }
}

// Group 1 with two bands and their vectors.
struct XrsBands : PoolPosting {
  xrs_band bands[2] = {};
  xrs_band *table[CMO_GP_XRS_SLOTS] = {&bands[0], &bands[1]};
  std::vector<double *> extra;

  void SetUp() override {
    PoolPosting::SetUp();
    for (xrs_band &b : bands)
      for (double *&v : b.xrs_v) v = cmo_alloc_vector<double>(deal, kCells);
    bands[0].xrs_rate = 5.0;
    bands[1].xrs_rate = 6.0;
    g1->gp_vxrs = table;
    g1->gp_nxrs = 2;
  }
  void TearDown() override {
    for (xrs_band &b : bands)
      for (double *&v : b.xrs_v) cmo_release(deal, v);
    for (double *v : extra) cmo_release(deal, v);
    g1->gp_vxrs = nullptr;
    g1->gp_nxrs = 0;
    PoolPosting::TearDown();
  }
  double *own(TestPool &t, double *mb::*v) {
    double *x = vect(t, v);
    extra.push_back(x);
    return x;
  }
  double band(int32_t i, int32_t code, int32_t p) const { return bands[i].xrs_v[code][p]; }
};

// Period 2 of a pool with balance 1000 before and 900 after, principal 100 of which 60
// scheduled (20 of it a balloon) and 10 recovered, a liquidation of 30, and a forbearance
// recovery of 4 within the recovery, added in fractions 0.25 and 0.75.
TEST_F(XrsBands, PoolPeriodIntoTwoBands) {
  deal->coll.has_forbearance = 1;
  TestPool &a = add_pool(1, 1, 6.0, 0.0);
  a.pip.pi_balloon = 24;
  double fracs[CMO_PI_XRS_SLOTS] = {0.25, 0.75};
  a.pip.pi_xrs_frac = fracs;
  own(a, &mb::mb_vballoon)[2] = 20.0;
  own(a, &mb::mb_vrecovprincipal)[2] = 10.0;
  own(a, &mb::mb_vlossprincipal)[2] = 30.0;
  own(a, &mb::mb_vrec_prevloss)[2] = 4.0;
  ASSERT_EQ(d.run([&] { cm_group_1per_xrs_frac(deal, &a.pip, &a.blk, 2); }), 0) << d.msg();
  a.pip.pi_xrs_frac = nullptr;
  const double recovered = 10.0 - 4.0;
  struct Item {
    int32_t code;
    double pool_amount;
  } items[] = {
      {CMO_COLL_P_SCHEDULED, 60.0 - 20.0},
      {CMO_COLL_P_PREPAID, 100.0 - 60.0 + 20.0 - 10.0},
      {CMO_COLL_P_RECOVERED, recovered},
      {CMO_COLL_P_REC_PREVLOSS, 4.0},
      {CMO_COLL_P_PRINC_TOT, 100.0 - 4.0},
      {CMO_COLL_P_LIQUIDATED, 30.0},
      {CMO_COLL_P_PRIORITY_RECOVERED, recovered},
      {CMO_COLL_P_COLL_BAL, 900.0},
      {CMO_COLL_P_COLL_ENDBAL, 800.0},
      {CMO_COLL_P_NET_LOSS, 30.0 - recovered},
  };
  for (const Item &it : items) {
    SCOPED_TRACE(testing::Message() << "item " << it.code);
    EXPECT_DOUBLE_EQ(band(0, it.code, 2), 0.25 * it.pool_amount);
    EXPECT_DOUBLE_EQ(band(1, it.code, 2), 0.75 * it.pool_amount);
    EXPECT_EQ(band(0, it.code, 3), 0.0);
  }
}

// The block's own fractions come before the pool's; a band of fraction 0 gets nothing; a
// SHORT pool subtracts.
TEST_F(XrsBands, BlockFractionsAndPoolWeight) {
  TestPool &a = add_pool(1, 1, 6.0, 0.0);
  double pool_fracs[CMO_PI_XRS_SLOTS] = {0.5, 0.5}, block_fracs[CMO_PI_XRS_SLOTS] = {0.0, 1.0};
  a.pip.pi_xrs_frac = pool_fracs;
  a.blk.mb_xrs_frac = block_fracs;
  ASSERT_EQ(d.run([&] { cm_group_1per_xrs_frac(deal, &a.pip, &a.blk, 2); }), 0) << d.msg();
  EXPECT_EQ(band(0, CMO_COLL_P_PRINC_TOT, 2), 0.0);
  EXPECT_DOUBLE_EQ(band(1, CMO_COLL_P_PRINC_TOT, 2), 100.0);
  a.blk.mb_xrs_frac = nullptr;
  deal->coll.collat_adjust = 1;
  cmpiserv short_serv{};
  short_serv.cmpiserv_ref_kind = 2;
  a.pip.pi_cmpiservp = &short_serv;
  ASSERT_EQ(d.run([&] { cm_group_1per_xrs_frac(deal, &a.pip, &a.blk, 3); }), 0) << d.msg();
  EXPECT_DOUBLE_EQ(band(0, CMO_COLL_P_PRINC_TOT, 3), -50.0);
  a.pip.pi_xrs_frac = nullptr;
  a.pip.pi_cmpiservp = nullptr;
}

// Two bands sharing a recovery larger than their shares of the liquidation take their shares
// of the liquidation, so that together they hold what the pool recovered.
TEST_F(XrsBands, PriorityRecoveryIsSharedNotRepeated) {
  TestPool &a = add_pool(1, 1, 6.0, 0.0);
  double fracs[CMO_PI_XRS_SLOTS] = {0.5, 0.5};
  a.pip.pi_xrs_frac = fracs;
  own(a, &mb::mb_vrecovprincipal)[2] = 50.0;
  own(a, &mb::mb_vlossprincipal)[2] = 100.0;
  ASSERT_EQ(d.run([&] { cm_group_1per_xrs_frac(deal, &a.pip, &a.blk, 2); }), 0) << d.msg();
  a.pip.pi_xrs_frac = nullptr;
  EXPECT_DOUBLE_EQ(band(0, CMO_COLL_P_PRIORITY_RECOVERED, 2) + band(1, CMO_COLL_P_PRIORITY_RECOVERED, 2), 50.0);
}

// A pool without fractions: nothing is added, and the check reports it from level 1 on.
TEST_F(XrsBands, MissingFractions) {
  TestPool &a = add_pool(1, 1, 6.0, 0.0);
  for (int32_t level : {0, 1}) {
    cm_thread_get_cmoerrp(deal)->errchk_level = level;
    TakingTrap trap(deal, true);
    cm_group_1per_xrs_frac(deal, &a.pip, &a.blk, 2);
    EXPECT_EQ(trap.took("CM_GROUP_1PER_XRS_FRAC: pi_xrs_frac not allocated"), level == 1);
    EXPECT_EQ(band(0, CMO_COLL_P_PRINC_TOT, 2), 0.0);
  }
}

// Band values at the current collateral period: set by value or by a fraction of the group's
// item, read back as values and as shares, passed on to the band's pseudo subset group.
TEST_F(XrsBands, SetAndReadBandValues) {
  deal->clock.collatper = 2;
  g1->run.gp_mb.mb_vprincipal[2] = 100.0;
  bands[1].xrs_subgroupno = 2;
  ASSERT_EQ(d.run([&] {
    EXPECT_EQ(cm_set_collat_xrs_val(deal, CMO_COLL_P_PREPAID, g1, 0, 40.0), 1);
    EXPECT_EQ(cm_set_collat_xrs_frac(deal, CMO_COLL_P_PREPAID, g1, 1, 0.3), 1);
  }), 0) << d.msg();
  EXPECT_EQ(band(0, CMO_COLL_P_PREPAID, 2), 40.0);
  EXPECT_DOUBLE_EQ(band(1, CMO_COLL_P_PREPAID, 2), 30.0);
  double v = 0.0, share = 0.0, sub = 0.0, none = 1.0;
  ASSERT_EQ(d.run([&] {
    v = cm_collat_xrs_val(deal, CMO_COLL_P_PREPAID, g1, 0);
    share = cm_collat_xrs_frac(deal, CMO_COLL_P_PREPAID, g1, 0);
    sub = cm_coll_p_misc_mb(deal, CMO_COLL_P_PREPAID, 2, 0, &g2->run.gp_mb);
    none = cm_collat_xrs_frac(deal, CMO_COLL_P_LIQUIDATED, g1, 0);
  }), 0) << d.msg();
  EXPECT_EQ(v, 40.0);
  EXPECT_DOUBLE_EQ(share, 0.4);
  EXPECT_DOUBLE_EQ(sub, 30.0) << "band 2's pseudo subset group is group 2";
  EXPECT_EQ(none, 0.0) << "the group's item is 0";
}

// A band index the group does not have and an item code without a band vector are refused.
TEST_F(XrsBands, BadBandOrItem) {
  deal->clock.collatper = 2;
  struct Case {
    int32_t code, index;
    const char *message;
  } cases[] = {
      {CMO_COLL_P_PREPAID, 2, "CM_COLLAT_XRS_VAL: group 1 has no XRS band 2"},
      {CMO_COLL_P_PREPAID, -1, "CM_COLLAT_XRS_VAL: group 1 has no XRS band -1"},
      {CMO_XRS_NVECTS, 0, "Bad COLL_P_MISC type (17)"},
  };
  for (const Case &c : cases) {
    TakingTrap trap(deal);
    EXPECT_EQ(cm_collat_xrs_val(deal, c.code, g1, c.index), 0.0);
    EXPECT_TRUE(trap.took(c.message)) << c.message;
  }
}

} // namespace
