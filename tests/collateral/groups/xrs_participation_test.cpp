// A pool period into its rate-band (XRS) and WAC IO groups: the band's weight and interest
// factor with plain fractions, the sequential bands, the rule for fractions that do not hold as
// stated, the WAC IO share of interest and notional balance, and the fraction recomputation a
// modified coupon asks for.
#include "collateral/groups/xrs_participation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "api/ocmo_cfassum.h"
#include "collateral/groups/posting_fixture.h"
#include "deal/runstate/groups.h"

namespace {

constexpr int32_t kP = 2; // the posted period: start balance 900, principal 100, end balance 800

struct Band {
  int8_t kind;  // CMO_GROUP_XRS or CMO_GROUP_XRS_WACIO
  double strip; // the band's pass-through rate
  int32_t bandno;
};

// Each call of banded_pool makes a pool of its own with fresh band groups, so that the cases of
// a table share one deal without sharing any group that they check.
struct XrsPosting : PoolPosting {
  static constexpr size_t kMaxBands = 16;
  std::vector<xrs_band> bands = std::vector<xrs_band>(kMaxBands);
  std::vector<xrs_band *> band_ptrs = std::vector<xrs_band *>(kMaxBands);
  std::vector<group *> groups;
  std::vector<std::vector<int16_t>> groupnos;
  std::vector<std::vector<int8_t>> codes;
  std::vector<std::unique_ptr<pi_subset_list>> lists;
  std::vector<std::unique_ptr<pi_internal>> internals;
  std::vector<std::vector<double>> fractions;
  size_t first = 0; // the first band group of the latest pool
  cfassum assum{};

  void TearDown() override {
    for (group *g : groups) g->gp_vxrs = nullptr, g->gp_nxrs = 0;
    for (auto &t : pools) t->pip.pi_xrs_frac = nullptr, t->pip.pi_internalp = nullptr;
    deal->run.ocmo_cfassump = nullptr;
    PoolPosting::TearDown();
  }
  // A pool of group 1 at `coupon` whose subset list holds one new group per band, in order.
  TestPool &banded_pool(double coupon, const std::vector<Band> &of, const std::vector<double> &fracs) {
    first = groups.size();
    auto &nos = groupnos.emplace_back(1, -1);
    auto &cds = codes.emplace_back(1, 0);
    for (const Band &b : of) {
      const size_t i = groups.size();
      EXPECT_LT(i, kMaxBands);
      group *g = nullptr;
      EXPECT_EQ(d.run([&] { g = cm_setup_group(deal, 3 + static_cast<int32_t>(i)); }), 0) << d.msg();
      groups.push_back(g);
      bands[i].xrs_rate = b.strip;
      bands[i].xrs_bandno = b.bandno;
      band_ptrs[i] = &bands[i];
      g->gp_kind = b.kind;
      g->gp_nxrs = 1;
      g->gp_vxrs = &band_ptrs[i];
      nos.push_back(static_cast<int16_t>(3 + i));
      cds.push_back(1);
    }
    auto &f = fractions.emplace_back(CMO_PI_XRS_SLOTS, 0.0);
    std::copy(fracs.begin(), fracs.end(), f.begin());
    deal->grp.cmo_nsubset_groups = static_cast<int32_t>(groups.size());
    pi_subset_list *list = lists.emplace_back(std::make_unique<pi_subset_list>()).get();
    *list = pi_subset_list{static_cast<int16_t>(of.size()), nos.data(), cds.data()};
    pi_internal *internal = internals.emplace_back(std::make_unique<pi_internal>()).get();
    internal->pint_subset_groups = list;
    TestPool &t = add_pool(1, 1, coupon, 0.0);
    t.pip.pi_internalp = internal;
    t.pip.pi_xrs_frac = f.data();
    return t;
  }
  const mb &m(size_t i) const { return groups[first + i]->run.gp_mb; }
};

// Plain fractions: the band takes its fraction of principal, balance and cash flow, and of the
// interest only the part up to its strip rate (strip / coupon); a coupon too small to divide
// leaves the factor at 1.
TEST_F(XrsPosting, PlainFractionsTakeTheBandsShare) {
  struct Case {
    double coupon, strip, fraction, factor;
  } cases[] = {
      {6.0, 4.5, 0.25, 4.5 / 6.0},
      {0.0003, 4.5, 0.25, 1.0},
      {6.0, 6.0, 1.0, 1.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.coupon);
    TestPool &a = banded_pool(c.coupon, {{CMO_GROUP_XRS, c.strip, 1}}, {c.fraction});
    post(a, kP, g1);
    const double interest = 900.0 * c.coupon / 1200.0;
    EXPECT_DOUBLE_EQ(m(0).mb_vprincipal[kP], 100.0 * c.fraction);
    EXPECT_DOUBLE_EQ(m(0).mb_vbalance[kP], 800.0 * c.fraction);
    EXPECT_DOUBLE_EQ(m(0).mb_vinterest[kP], interest * c.fraction * c.factor);
    EXPECT_DOUBLE_EQ(m(0).mb_vcashflow[kP], (100.0 + interest + (c.factor - 1.0) * interest) * c.fraction);
  }
}

// Sequential bands, coupon 6 on fractions 0.5 and 0.5 with strips 4 and 8: the first takes 4/6
// of its share's interest (a third of the pool's coupon used), the second meets the end and takes
// (1 - 1/3) / 0.5 = 4/3, so the two take all the interest; a third band gets none.
TEST_F(XrsPosting, SequentialBandsUseTheCouponUp) {
  deal->pseudo.cmo_xrs_interest_sequential = 1;
  assum.cfa_int_reduce_nrate = 1; // fractions that do not hold as stated
  deal->run.ocmo_cfassump = &assum;
  TestPool &a = banded_pool(6.0, {{CMO_GROUP_XRS, 4.0, 1}, {CMO_GROUP_XRS, 8.0, 2}, {CMO_GROUP_XRS, 2.0, 3}},
                            {0.5, 0.5, 0.25});
  post(a, kP, g1);
  const double interest = 900.0 * 6.0 / 1200.0;
  EXPECT_DOUBLE_EQ(m(0).mb_vinterest[kP], interest * 0.5 * 4.0 / 6.0);
  EXPECT_DOUBLE_EQ(m(1).mb_vinterest[kP], interest * 0.5 * 4.0 / 3.0);
  EXPECT_DOUBLE_EQ(m(0).mb_vinterest[kP] + m(1).mb_vinterest[kP], interest);
  EXPECT_DOUBLE_EQ(m(2).mb_vinterest[kP], 0.0);
  EXPECT_DOUBLE_EQ(m(2).mb_vprincipal[kP], 100.0 * 0.25) << "the band still takes its principal";
}

// Fractions that do not hold as stated (a scenario that reduces interest, or one that modifies
// rates while modified rates do not count for the bands): a band at the own group's strip rate
// takes strip / rate; any other band strip / pre-modification coupon.
TEST_F(XrsPosting, ModifiedFractionsMeasureAgainstTheStrip) {
  struct Case {
    int32_t reduce, modify;
    double own_strip, band_strip, factor;
  } cases[] = {
      {1, 0, 4.5, 4.5, 4.5 / 6.0},
      {1, 0, 4.5, 3.0, 3.0 / 6.0},
      {0, 1, 5.0, 5.0, 5.0 / 6.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.band_strip);
    assum.cfa_int_reduce_nrate = c.reduce;
    assum.cfa_ratemod.cfaratemod_nrate = c.modify;
    deal->run.ocmo_cfassump = &assum;
    g1->gp_pass_thru_kind = 1; // the own group's strip rate
    g1->gp_pass_thru_rate = c.own_strip;
    TestPool &a = banded_pool(6.0, {{CMO_GROUP_XRS, c.band_strip, 1}}, {0.5});
    post(a, kP, g1);
    EXPECT_DOUBLE_EQ(m(0).mb_vinterest[kP], 900.0 * 6.0 / 1200.0 * 0.5 * c.factor);
  }
}

// A WAC IO group with strip 5: on a 6 % pool it takes (6 - 5) / 6 of the interest and 0.2 of
// the balance as its notional, but no principal; at or below 5 % it gets nothing.
TEST_F(XrsPosting, WacIoTakesTheInterestAboveItsStrip) {
  struct Case {
    double coupon, factor, io_ratio;
  } cases[] = {{6.0, 1.0 / 6.0, 0.2}, {5.0, 0.0, 0.0}, {4.0, 0.0, 0.0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.coupon);
    TestPool &a = banded_pool(c.coupon, {{CMO_GROUP_XRS_WACIO, 5.0, CMO_XRS_IO_BANDNO}}, {});
    post(a, kP, g1);
    EXPECT_DOUBLE_EQ(m(0).mb_vprincipal[kP], 0.0);
    EXPECT_DOUBLE_EQ(m(0).mb_vcashflow[kP], 0.0);
    EXPECT_DOUBLE_EQ(m(0).mb_vinterest[kP], 900.0 * c.coupon / 1200.0 * c.factor);
    EXPECT_DOUBLE_EQ(m(0).mb_vbalance[kP], 800.0 * c.io_ratio);
  }
}

// Modified rates that count for the bands and a period coupon other than the pool's: the
// fractions are recomputed for the period's coupon. At 5.5 between the bands at 4 and 7 the
// pool's share is 0.5 in each; the band group at 4 it held stays with its share, and the band
// group at 7, which the list did not hold, joins it for this period. Nothing recomputed
// outlives the call.
TEST_F(XrsPosting, ModifiedCouponRecomputesTheFractions) {
  deal->pseudo.cmo_use_modified_netrate_for_xrs = 1;
  assum.cfa_ratemod.cfaratemod_nrate = 1;
  deal->run.ocmo_cfassump = &assum;
  xrs_band own_band[2] = {};
  own_band[0].xrs_rate = 4.0;
  own_band[1].xrs_rate = 7.0;
  xrs_band *own_bands[] = {&own_band[0], &own_band[1]};
  g1->gp_nxrs = 2;
  g1->gp_vxrs = own_bands;
  TestPool &a = banded_pool(6.0, {{CMO_GROUP_XRS, 4.0, 1}, {CMO_GROUP_XRS, 7.0, 2}}, {1.0 / 3, 2.0 / 3});
  int16_t own_no = 1;
  for (size_t i = 0; i < 2; ++i) {
    groups[first + i]->gp_nsubgroups = 1;
    groups[first + i]->gp_vsubgroups = &own_no;
  }
  lists.back()->sl_count = 1; // the pool's subset list holds only the band group at 4
  a.blk.hd.mb_rec_coupons = 1;
  vect(a, &mb::mb_vcoupon)[kP] = 5.5;
  post(a, kP, g1);
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_DOUBLE_EQ(m(i).mb_vprincipal[kP], 100.0 * 0.5);
    EXPECT_DOUBLE_EQ(m(i).mb_vbalance[kP], 800.0 * 0.5);
  }
  EXPECT_DOUBLE_EQ(a.pip.pi_xrs_frac[0], 1.0 / 3) << "the pool's own fractions stay";
  EXPECT_EQ(a.blk.mb_xrs_frac, nullptr) << "the period end let go of the fraction vector";
  for (size_t i = 0; i < 2; ++i) groups[first + i]->gp_nsubgroups = 0, groups[first + i]->gp_vsubgroups = nullptr;
  g1->gp_nxrs = 0;
  g1->gp_vxrs = nullptr;
}

} // namespace
