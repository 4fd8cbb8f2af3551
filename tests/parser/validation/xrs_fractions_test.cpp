// A pool's XRS band fractions: the interpolation between band rates (exact band rates, between
// two, above the top, below the lowest, the coupon strip, principal percentage 0), the XRSFRAC
// formulas with their level-12 checks, the band pseudo groups the calculation adds to and drops
// from a group list (and the full list), and the default fractions after parsing.
#include "parser/validation/xrs_fractions.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "deal/items/lookups.h"
#include "deal/items/pool_lists.h"
#include "deal/items/pool_record.h"
#include "deal/items/pools.h"
#include "parser/define/define_fixture.h"
#include "parser/tranches/xrs_groups.h"
#include "support/taking_trap.h"

namespace {

using Fracs = std::array<double, 3>;

// Group 1 ("G1") with bands at 2.0, 4.5 and 6.0 and one pool of face 1000 in it.
struct BandDeal : DefineDeal {
  group *g1;
  pool *pip;
  explicit BandDeal(int32_t level = 0) : DefineDeal(level) {
    g1 = cm_group_at(&deal, 1);
    for (double r : {2.0, 4.5, 6.0}) cm_add_group_band(&deal, g1, r);
    pip = cm_new_pip(&deal);
    std::strcpy(pip->pi_pnum, "P1");
    pip->pi_groupno = 1;
    pip->pi_origbal = 1000.0;
    pip->pi_pct = 100.0;
    deal.run.pools = pip;
  }
  ~BandDeal() { cm_free_pool_list(&deal, deal.run.pools); }
  Fracs fracs() const {
    return pip->pi_xrs_frac ? Fracs{pip->pi_xrs_frac[0], pip->pi_xrs_frac[1], pip->pi_xrs_frac[2]} : Fracs{};
  }
  // The pool's fractions at `rate`; the jump value of an error, 0 when none.
  int calc(double rate, double *net = nullptr, int32_t *n = nullptr, group **out_groups = nullptr) {
    return land([&] {
      const double r = cmo_calc_pip_xrs_fracs(&deal, pip, &pip->pi_xrs_frac, rate, n, out_groups);
      if (net) *net = r;
    });
  }
};

TEST(XrsFractions, InterpolatedBetweenBandRates) {
  struct Case {
    double rate, coll_strip, pct, origbal;
    Fracs want;
    const char *why;
  } cases[] = {
      {4.5, 0, 100, 1000, {0, 1, 0}, "an exact band rate belongs wholly to that band"},
      {2.0, 0, 100, 1000, {1, 0, 0}, "the lowest rate itself"},
      {5.0, 0, 100, 1000, {0, 2.0 / 3, 1.0 / 3}, "4.5 * 2/3 + 6 * 1/3 = 5"},
      {3.0, 0, 100, 1000, {0.6, 0.4, 0}, "2 * 0.6 + 4.5 * 0.4 = 3"},
      {9.0, 0, 100, 1000, {0, 0, 1}, "above the top rate the top band takes it all"},
      {5.5, 0.5, 100, 1000, {0, 2.0 / 3, 1.0 / 3}, "XRS_COLL_STRIP comes off the rate first"},
      {5.0, 0, 0, 1000, {0, 0, 0}, "principal percentage 0 keeps every fraction 0"},
      {1.0, 0, 100, 0, {1, 0, 0}, "no face balance below the lowest rate: the lowest band"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    BandDeal d;
    d.g1->gp_xrs_coll_strip = c.coll_strip;
    d.pip->pi_pct = c.pct;
    d.pip->pi_origbal = c.origbal;
    double net = 0;
    ASSERT_EQ(d.calc(c.rate, &net), 0) << d.msg();
    EXPECT_DOUBLE_EQ(net, c.rate - c.coll_strip);
    const Fracs f = d.fracs();
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(f[i], c.want[i], 1e-12) << "band " << i + 1;
    if (c.pct == 0) continue;
    EXPECT_NEAR(std::accumulate(f.begin(), f.end(), 0.0), 1.0, 1e-6) << "the fractions sum to 1";
    if (c.rate - c.coll_strip >= 2.0 && c.rate - c.coll_strip <= 6.0) {
      EXPECT_NEAR(f[0] * 2.0 + f[1] * 4.5 + f[2] * 6.0, c.rate - c.coll_strip, 1e-12)
          << "the weighted band rate is the net rate";
    }
  }
}

// Fractions of an earlier rate are cleared before the next; a group without bands, or a pseudo
// group, has nothing to divide: no vector, result 0.
TEST(XrsFractions, RecomputedAndUndivided) {
  BandDeal d;
  ASSERT_EQ(d.calc(9.0), 0) << d.msg();
  double *kept = d.pip->pi_xrs_frac;
  ASSERT_EQ(d.calc(4.5), 0) << d.msg();
  EXPECT_EQ(d.pip->pi_xrs_frac, kept) << "the vector is reused";
  EXPECT_EQ(d.fracs(), (Fracs{0, 1, 0}));
  for (int8_t kind : {CMO_GROUP_ORDINARY, CMO_GROUP_XRS}) {
    BandDeal e;
    e.g1->gp_kind = kind;
    if (kind == CMO_GROUP_ORDINARY) e.g1->gp_nxrs = 0;
    double net = -1;
    ASSERT_EQ(e.calc(5.0, &net), 0) << e.msg();
    EXPECT_EQ(net, 0.0);
    EXPECT_EQ(e.pip->pi_xrs_frac, nullptr);
  }
}

TEST(XrsFractions, BelowTheLowestBandIsFatal) {
  BandDeal d;
  EXPECT_NE(d.calc(1.5), 0);
  EXPECT_NE(d.msg().find("pool#(P1): netrate (1.50000) lower than the lowest XRS rate (2.00000)"),
            std::string::npos)
      << d.msg();
  TakingTrap trap(&d.deal);
  ASSERT_EQ(d.calc(1.9999999), 0);
  EXPECT_TRUE(trap.took("netrate (2.00000) lower")) << "no tolerance below the lowest band";
  EXPECT_EQ(d.fracs(), (Fracs{0, 0, 0})) << "a returning error leaves the fractions cleared";
}

// XRSFRAC formulas replace the interpolation; at level 12 a pool with face balance has them
// checked to sum to 1 within 1e-6 and not to weigh above its net rate.
TEST(XrsFractions, FormulasAndTheirChecks) {
  struct Case {
    const char *f1, *f2, *f3;
    bool no_check;
    double origbal, rate;
    int32_t level;
    const char *message; // nullptr: none
  } cases[] = {
      {"0.5", "0.4999995", "0", false, 1000, 5.0, 12, nullptr},
      {"0.5", "0.499998", "0", false, 1000, 5.0, 12, "For loan P1, sum of XRSFRAC (0.99999800) not equal to 1.0"},
      {"0.5", "0.499998", "0", false, 1000, 5.0, 11, nullptr},
      {"0.5", "0.499998", "0", true, 1000, 5.0, 12, nullptr},
      {"0.5", "0.499998", "0", false, 0, 5.0, 12, nullptr},
      {"0", "0.5", "0.5", false, 1000, 5.0, 12,
       "For loan P1, wavg of XRS component netrate (5.2500) greater than loan netrate (5.0000)"},
      {"0", "0.5", "0.5", false, 1000, 5.2499, 12, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.f2) + " at " + std::to_string(c.rate));
    BandDeal d(c.level);
    const std::string check = c.no_check ? "NO_CHECK " : "";
    const std::string text = "DEFINE XRSFRAC " + check + "GROUP \"G1\" XRS 1 = " + c.f1 + "\nDEFINE XRSFRAC GROUP \"G1\" XRS 2 = " +
                             c.f2 + "\nDEFINE XRSFRAC GROUP \"G1\" XRS 3 = " + c.f3 + "\n";
    ASSERT_EQ(d.dispatch(text), 0) << d.msg();
    d.pip->pi_origbal = c.origbal;
    TakingTrap trap(&d.deal, true);
    ASSERT_EQ(d.calc(c.rate), 0) << d.msg();
    if (c.message)
      EXPECT_TRUE(trap.took(c.message)) << (trap.messages.empty() ? "" : trap.messages[0]);
    else
      EXPECT_TRUE(trap.messages.empty()) << trap.messages[0];
    EXPECT_DOUBLE_EQ(d.fracs()[0], std::stod(c.f1)) << "the formula's value, not an interpolation";
  }
}

// Band pseudo groups whose first subgroup holds the pool: added to the list when the pool has a
// share in their band, dropped when it has none (the order of the rest kept); unnamed band
// groups are left out when the deal's bit 16 of alto_ignore_descriptive_info is set.
TEST(XrsFractions, BandGroupsOfTheList) {
  BandDeal d;
  group *band[3];
  for (int32_t k = 0; k < 3; ++k) {
    band[k] = d.add_group(2 + k, "", CMO_GROUP_XRS, {1});
    cm_add_group_band(&d.deal, band[k], 2.0 + k)->xrs_bandno = k + 1;
  }
  group *other = d.add_group(5, "", CMO_GROUP_SUBSET, {1});
  group *list[CMO_GROUP_LIMIT] = {d.g1, band[0], other};
  int32_t n = 3;
  ASSERT_EQ(d.calc(5.0, nullptr, &n, list), 0) << d.msg();
  ASSERT_EQ(n, 4);
  EXPECT_EQ(list[0], d.g1);
  EXPECT_EQ(list[1], other) << "band 1 has no share at 5.0: dropped";
  EXPECT_EQ(list[2], band[1]);
  EXPECT_EQ(list[3], band[2]);
  ASSERT_EQ(d.calc(5.0, nullptr, &n, list), 0) << d.msg();
  EXPECT_EQ(n, 4) << "a group already held is not added twice";

  OCMOMISC_ALTEROPT opts{};
  opts.alto_ignore_descriptive_info = 16;
  d.deal.alteropt = &opts;
  band[2]->gp_referenced = 1;
  n = 1;
  ASSERT_EQ(d.calc(5.0, nullptr, &n, list), 0) << d.msg();
  d.deal.alteropt = nullptr;
  ASSERT_EQ(n, 2);
  EXPECT_EQ(list[1], band[2]) << "only the band group the deal text names";
}

// A list already full refuses the next band group with a message instead of writing past it.
TEST(XrsFractions, FullListRefusesOneMore) {
  BandDeal d;
  group *band = d.add_group(2, "", CMO_GROUP_XRS, {1});
  cm_add_group_band(&d.deal, band, 4.5)->xrs_bandno = 2;
  std::vector<group *> list(CMO_GROUP_LIMIT + 1, nullptr);
  group *sentinel = reinterpret_cast<group *>(&d);
  list[CMO_GROUP_LIMIT] = sentinel;
  std::vector<group> fillers(CMO_GROUP_LIMIT);
  for (int32_t i = 0; i < CMO_GROUP_LIMIT; ++i) list[i] = &fillers[i];
  int32_t n = CMO_GROUP_LIMIT;
  EXPECT_NE(d.calc(5.0, nullptr, &n, list.data()), 0);
  EXPECT_NE(d.msg().find("CMO_CALC_PIP_XRS_FRACS: pool P1 would reach more than 384 groups"), std::string::npos)
      << d.msg();
  EXPECT_EQ(n, CMO_GROUP_LIMIT);
  EXPECT_EQ(list[CMO_GROUP_LIMIT], sentinel);
}

// After parsing, every pool without fractions gets its default ones from its coupon; pools of a
// group without bands get none.
TEST(XrsFractions, DefaultFractionsAfterParsing) {
  BandDeal d;
  pool *plain = cm_new_pip(&d.deal);
  std::strcpy(plain->pi_pnum, "P0");
  plain->pi_origbal = 1000.0;
  plain->pi_pct = 100.0;
  plain->pi_next = d.pip;
  d.deal.run.pools = plain;
  d.pip->pi_wac = 3.0;
  ASSERT_TRUE(cm_deal_has_xrs_strips(&d.deal));
  ASSERT_EQ(d.land([&] { cm_calc_all_xrs_fracs(&d.deal); }), 0) << d.msg();
  EXPECT_EQ(plain->pi_xrs_frac, nullptr);
  EXPECT_EQ(d.fracs(), (Fracs{0.6, 0.4, 0}));
  d.pip->pi_wac = 9.0;
  ASSERT_EQ(d.land([&] { cm_calc_all_xrs_fracs(&d.deal); }), 0) << d.msg();
  EXPECT_EQ(d.fracs(), (Fracs{0.6, 0.4, 0})) << "a pool with fractions keeps them";
}

} // namespace
