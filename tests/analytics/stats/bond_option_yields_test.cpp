// Yields to the option dates of a bond-data deal's bond: the bond is read from a bond data
// file, taken over into the pool of B#MASTER and projected; the yields to its call and put
// dates are then checked against a published yield-to-call example and against flows
// discounted by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "analytics/bondpools/bond_deal_fixture.h"
#include "analytics/stats/bond_option_yields.h"

#include "api/ocmo_stats.h"

namespace {

constexpr double kFace = 1000000.0;

// Fabozzi, "Bond Markets, Analysis, and Strategies", yield-to-call example: an 18-year 11 %
// semi-annual bond selling for 1,168.97 per 1,000, callable in 13 years at 1,055, has a yield to
// call of 4.5 % a half-year, 9 % on the bond-equivalent basis. Here it settles on its coupon
// date 30 January 2024 (the deal's settlement) and matures 30 January 2042; it is also putable
// at par on 30 January 2030.
constexpr double kPrice = 1168970.0;
constexpr double kCoupon = 55000.0; // a half-year's coupon on the million

std::vector<std::string> fabozzi_bond() {
  std::vector<std::string> r =
      bdc_us_bond("FABOZZI1", 11.0, "20230730", "20240130", "", "20420130");
  r.push_back(bdc_record("FABOZZI1", "C2", 1, {{20, "20370130"}, {28, "10550000"}}));
  r.push_back(bdc_record("FABOZZI1", "P1", 1, {{20, "20300130"}, {28, "10000000"}}));
  return r;
}

// The present value at half-year rate r of n coupons and the redemption after n half-years.
double value(double r, int n, double redemption) {
  double pv = 0.0;
  for (int k = 1; k <= n; ++k) pv += (kCoupon + (k == n ? redemption : 0.0)) / std::pow(1.0 + r, k);
  return pv;
}

// The bond-equivalent yield (percent) at which the flows are worth the price, by bisection.
double yield_by_hand(int n, double redemption) {
  double lo = 0.0, hi = 0.5;
  for (int i = 0; i < 200; ++i) {
    const double mid = (lo + hi) / 2.0;
    (value(mid, n, redemption) > kPrice ? lo : hi) = mid;
  }
  return 200.0 * lo;
}

// Modified duration in years: the half-years weighted by present value, over the value and
// one plus the half-year rate.
double duration_by_hand(double yield, int n, double redemption) {
  const double r = yield / 200.0;
  double pv = 0.0, weighted = 0.0;
  for (int k = 1; k <= n; ++k) {
    const double v = (kCoupon + (k == n ? redemption : 0.0)) / std::pow(1.0 + r, k);
    pv += v, weighted += k / 2.0 * v;
  }
  return weighted / pv / (1.0 + r);
}

struct OptionDeal : BondDeal {
  OptionDeal() : BondDeal(read_bond(fabozzi_bond(), "FABOZZI1")) {}
  pibond *block() const { return pip && pip->pi_bondp ? pip->pi_bondp->pib : nullptr; }
};

TEST(BondOptionYields, YieldsToTheCallAndThePutDates) {
  OptionDeal x;
  ASSERT_NE(x.block(), nullptr);
  EXPECT_EQ(x.block()->pib_no_option, 0);
  ASSERT_EQ(x.run(), "");
  cmo__bond_yield_to_opt(x.d.deal(), x.block(), kPrice, kFace);
  const pibond_opt *o = x.block()->pib_opt;
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(o->opt_n_call, 1);
  EXPECT_NEAR(o->opt_call_yields[0], 9.0, 1e-4) << "the published yield to call";
  EXPECT_NEAR(o->opt_call_yields[0], yield_by_hand(26, 1055000.0), 1e-6);
  EXPECT_NEAR(o->opt_call_durations[0], duration_by_hand(o->opt_call_yields[0], 26, 1055000.0),
              1e-4);
  EXPECT_NEAR(o->opt_call_lives[0], 13.0, 1e-6) << "the whole face comes back at the call";
  EXPECT_EQ(o->opt_call_interest[0], 0.0) << "a call on a coupon date";
  EXPECT_GT(o->opt_call_convexities[0], 0.0);
  ASSERT_EQ(o->opt_n_put, 1);
  EXPECT_NEAR(o->opt_put_yields[0], yield_by_hand(12, 1000000.0), 1e-6);
  EXPECT_NEAR(o->opt_put_durations[0], duration_by_hand(o->opt_put_yields[0], 12, 1000000.0), 1e-4);
  EXPECT_NEAR(o->opt_put_lives[0], 6.0, 1e-6);
  // The calculator record is as the run left it.
  const bd *b = x.d.deal()->cmo_bd;
  EXPECT_EQ(b->bd_recalc, 0);
  EXPECT_EQ(b->bd_clean, 1);
}

// The amount the option prices are percent of: the given amount, or the bond's face when the
// amount is within 0.01 of it. At half the face the call redeems 527,500 with the coupons of the
// whole bond.
TEST(BondOptionYields, OptionPricesArePercentOfTheAmount) {
  OptionDeal x;
  ASSERT_NE(x.block(), nullptr);
  ASSERT_EQ(x.run(), "");
  cmo__bond_yield_to_opt(x.d.deal(), x.block(), kPrice, kFace + 0.005);
  EXPECT_NEAR(x.block()->pib_opt->opt_call_yields[0], 9.0, 1e-4);
  cmo__bond_yield_to_opt(x.d.deal(), x.block(), kPrice, kFace / 2.0);
  EXPECT_NEAR(x.block()->pib_opt->opt_call_yields[0], yield_by_hand(26, 527500.0), 1e-6);
}

TEST(BondOptionYields, NothingIsDoneWithoutOptions) {
  OptionDeal x;
  ASSERT_NE(x.block(), nullptr);
  cmo__bond_yield_to_opt(x.d.deal(), x.block(), kPrice, kFace);
  EXPECT_EQ(x.block()->pib_opt, nullptr) << "before any run there is no bond to value";
  ASSERT_EQ(x.run(), "");
  x.block()->pib_no_option = 1;
  cmo__bond_yield_to_opt(x.d.deal(), x.block(), kPrice, kFace);
  EXPECT_EQ(x.block()->pib_opt, nullptr) << "the no-option flag";
  cmo__bond_yield_to_opt(x.d.deal(), nullptr, kPrice, kFace);
}

// More option dates than the record holds: the first PIBOND_OPT_CAPACITY are valued.
TEST(BondOptionYields, AtMostTheRecordsCapacity) {
  OptionDeal x;
  pibond *p = x.block();
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(x.run(), "");
  const int32_t n = PIBOND_OPT_CAPACITY + 100;
  std::free(p->pib_call_dates);
  std::free(p->pib_call_prices);
  p->pib_call_dates = static_cast<int32_t *>(cm_pibond_calloc(n, sizeof(int32_t)));
  p->pib_call_prices = static_cast<double *>(cm_pibond_calloc(n, sizeof(double)));
  for (int32_t i = 0; i < n; ++i) p->pib_call_dates[i] = 20370130, p->pib_call_prices[i] = 105.5;
  p->pib_n_calls = n;
  cmo__bond_yield_to_opt(x.d.deal(), p, kPrice, kFace);
  EXPECT_EQ(p->pib_opt->opt_n_call, PIBOND_OPT_CAPACITY);
  EXPECT_NEAR(p->pib_opt->opt_call_yields[PIBOND_OPT_CAPACITY - 1], 9.0, 1e-4);
}

// The statistics pass the first pool's block: its option-yield record is filled.
TEST(BondOptionYields, TheStatisticsFillTheFirstPoolsRecord) {
  OptionDeal x;
  ASSERT_NE(x.block(), nullptr);
  ASSERT_EQ(x.run(), "");
  ocmo_stats(x.d.h, 1, 0.0, OCMOPY_YIELD, 9.0);
  ASSERT_EQ(x.d.last_error(), "");
  const pibond_opt *o = x.block()->pib_opt;
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->opt_n_call, 1);
  EXPECT_EQ(o->opt_n_put, 1);
  for (const double y : {o->opt_call_yields[0], o->opt_put_yields[0]}) {
    EXPECT_GT(y, 0.0);
    EXPECT_LT(y, 100.0);
  }
}

} // namespace
