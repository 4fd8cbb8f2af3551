// The discount margin of ocmo_stats over the caller's explicit forecast (ocmo_calc_disc_margin
// 9999) on the plain fixture deal: the margin found at a price reprices the tranche, discounted
// at forecast plus margin with simple interest inside each monthly coupon period, to that
// price; the price at a margin (mode 6) and the semi-annual margin follow the same discounting;
// a forecast the margin cannot use fails with its message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "analytics/stats_stream.h"
#include "api/handle/index_fcn_deal.h"
#include "api/ocmo_disc_margin.h"
#include "api/ocmo_index_set.h"
#include "deal/items/lookups.h"
#include "deal/items/record_vectors.h"

namespace {

constexpr double NC = 9999999.0;
constexpr double kIndex = 4.0; // the flat forecast, percent

struct MarginRun : StatsRun {
  std::vector<double> rates = std::vector<double>(400, kIndex);
  std::vector<long> dates = std::vector<long>(400, 0);
  OCMO_INDEX_FCAST fcast{};
  MarginRun() {
    dates[1] = 20240101;
    fcast.inf_index_fcast_method = OCMOINDEX_FCAST_MONTHLY_ANCHORED;
    fcast.inf_vindex_rates = rates.data();
    fcast.inf_vindex_dates = dates.data();
    fcast.inf_nindex_rates = static_cast<int32_t>(rates.size());
  }
  // The forecast is the test's: the handle gives it back before it is freed.
  void use_forecast() {
    saved = h->ocmo_index_fcastp;
    h->ocmo_index_fcastp = &fcast;
    h->ocmo_calc_disc_margin = 9999;
  }
  ~MarginRun() {
    if (h && h->ocmo_index_fcastp == &fcast) h->ocmo_index_fcastp = saved;
  }
  OCMO_INDEX_FCAST *saved = nullptr;
};

// The semi-annual rate whose monthly equivalent is the monthly rate r (both percent a year).
double semiannual_of_monthly(double r) { return 200.0 * (std::pow(1.0 + r / 1200.0, 6.0) - 1.0); }

// Margins from small to far out: each needs a later bracket of the search (the second for -1 to
// 4, the third to 20, the fourth below -1, the seventh to 100, the eighth beyond).
TEST(StatsDiscMargin, MarginAtAPriceRepricesTheTranche) {
  MarginRun d;
  ASSERT_NE(d.h, nullptr);
  ASSERT_TRUE(d.run()) << d.last_error();
  d.use_forecast();
  ASSERT_EQ(d.stats(1, OCMOPY_CASHFLOWS, 0.0), 0) << d.last_error();
  const StatsStream s(d.h);
  ASSERT_FALSE(s.t.empty());
  for (double margin : {-0.75, 0.0, 1.25, 3.5, 12.0, -2.5, 50.0, 150.0}) {
    SCOPED_TRACE(margin);
    const double price = s.pv_simple(kIndex + margin);
    ASSERT_EQ(d.stats(1, OCMOPY_FULL_AMOUNT, price), 0) << d.last_error();
    const double found = d.h->ocmot_disc_margin;
    ASSERT_NE(found, NC);
    EXPECT_NEAR(s.pv_simple(kIndex + found / 100.0), price, 1e-6 * price);
    // The search stops within 1e-9 (1e-6 from the third bracket on), relatively 1e-7.
    const double tol = 100.0 * std::max(1e-6, 1e-7 * std::fabs(margin));
    EXPECT_NEAR(found, margin * 100.0, tol);
    // The semi-annual margin discounts at the monthly equivalent of forecast plus margin.
    const double semi = d.h->ocmot_disc_margin_semiannual;
    ASSERT_NE(semi, NC);
    EXPECT_NEAR(semi / 100.0 + kIndex, semiannual_of_monthly(kIndex + margin), 4.0 * tol / 100.0);
    EXPECT_EQ(d.h->ocmot_dm_index, 9999);
  }
}

TEST(StatsDiscMargin, PriceAtAMargin) {
  MarginRun d;
  ASSERT_NE(d.h, nullptr);
  ASSERT_TRUE(d.run()) << d.last_error();
  d.use_forecast();
  for (double bp : {-50.0, 0.0, 125.0, 900.0}) {
    SCOPED_TRACE(bp);
    ASSERT_EQ(d.stats(2, OCMOPY_DISC_MARGIN, bp), 0) << d.last_error();
    const StatsStream s(d.h);
    const OCMO *h = d.h;
    const double expected = s.pv_simple(kIndex + bp / 100.0);
    EXPECT_NEAR(h->ocmot_full_amount, expected, 1e-8 * expected);
    EXPECT_EQ(h->ocmot_disc_margin, bp);
    EXPECT_NEAR(h->ocmot_price_amount, expected - h->ocmot_accrued, 1e-6);
    EXPECT_NEAR(s.pv(h->ocmot_yield), expected, 1e-6 * expected);
    EXPECT_NEAR(h->ocmot_disc_margin_semiannual / 100.0 + kIndex,
                semiannual_of_monthly(kIndex + bp / 100.0), 1e-6);
  }
  // Mode 8 gives the margin semi-annually: the same price as its monthly equivalent.
  ASSERT_EQ(d.stats(2, OCMOPY_DISC_MARGIN, 125.0), 0) << d.last_error();
  const double monthly_price = d.h->ocmot_full_amount;
  const double semi = (semiannual_of_monthly(kIndex + 1.25) - kIndex) * 100.0;
  ASSERT_EQ(d.stats(2, OCMOPY_DISC_MARGIN_SEMIANNUAL, semi), 0) << d.last_error();
  EXPECT_NEAR(d.h->ocmot_full_amount, monthly_price, 1e-8 * monthly_price);
  EXPECT_EQ(d.h->ocmot_disc_margin_semiannual, semi);
  EXPECT_NEAR(d.h->ocmot_disc_margin, 125.0, 1e-4);
}

// Without a margin setting mode 6 prices nothing and no margin is measured.
TEST(StatsDiscMargin, NoMarginSettingNoMargin) {
  MarginRun d;
  ASSERT_NE(d.h, nullptr);
  ASSERT_TRUE(d.run()) << d.last_error();
  ASSERT_EQ(d.stats(1, OCMOPY_DISC_MARGIN, 100.0), 0) << d.last_error();
  EXPECT_EQ(d.h->ocmot_full_amount, NC);
  EXPECT_EQ(d.h->ocmot_yield, NC);
  EXPECT_EQ(d.h->ocmot_price, 0.0);
  EXPECT_EQ(d.h->ocmot_mod_duration, NC);
  ASSERT_EQ(d.stats(1, OCMOPY_PRICE, 100.0), 0) << d.last_error();
  EXPECT_EQ(d.h->ocmot_disc_margin, NC);
  EXPECT_EQ(d.h->ocmot_disc_margin_semiannual, NC);
}

TEST(StatsDiscMargin, ExplicitForecastRefusals) {
  struct Case {
    int32_t method, nrates;
    bool dates;
    long first_date;
    const char *message;
  } cases[] = {
      {0, 400, true, 20240101,
       " OCMO_DISC_MARGIN_OVER_EXPLICIT_FCAST_VECT supports only OCMOINDEX_FCAST_MONTHLY_ANCHORED "
       "index_fcast_method "},
      {1, 400, false, 20240101,
       "index_fcast_method OCMOINDEX_FCAST_MONTHLY_ANCHORED requires both "
       "ocmo_index_fcastp->inf_vindex_rates and ocmo_index_fcastp->inf_vindex_dates "},
      {1, 1, true, 20240101,
       "index_fcast_method OCMOINDEX_FCAST_MONTHLY_ANCHORED require "
       "ocmo_index_fcastp->inf_nindex_rates > 1"},
      {1, 400, true, 20241301,
       "Index forecast: incorrect date ocmo_index_fcastp->inf_vindex_dates[1]=20241301 "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    MarginRun d;
    ASSERT_NE(d.h, nullptr);
    ASSERT_TRUE(d.run()) << d.last_error();
    d.fcast.inf_index_fcast_method = c.method;
    d.fcast.inf_nindex_rates = c.nrates;
    d.dates[1] = c.first_date;
    if (!c.dates) d.fcast.inf_vindex_dates = nullptr;
    d.use_forecast();
    EXPECT_NE(d.stats(1, OCMOPY_DISC_MARGIN, 100.0), 0);
    EXPECT_EQ(d.last_error(), c.message);
  }
}

// A floater over a named index (OCMO_DISC_MARGIN_OVER + its number): the open publishes the
// handle's marks of the indexes in use, so a margin over the floater's own index is measured;
// over an index the deal does not use none is.
TEST(StatsDiscMargin, MarginOverANamedIndexNeedsTheIndexInUse) {
  IndexFcnDeal d("FLOATRUN");
  ASSERT_NE(d.h, nullptr) << d.open_error();
  double speeds[2] = {0.0, 6.0};
  ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  const cmop deal = d.deal();
  const int32_t libor =
      cmo_link_blockp(deal, cmo_trancheno_p(deal, 1)->t_blocks)->blk_base_stage.stage_index;
  ASSERT_NE(d.h->ocmo_vindex_used[libor], 0);
  int32_t unused = 0;
  while (d.h->ocmo_vindex_used[unused]) ++unused;
  struct Case {
    int32_t index;
    bool measured;
    const char *why;
  } cases[] = {
      {libor, true, "the floater's index is in use"},
      {unused, false, "an index the deal does not use"},
  };
  for (const Case &c : cases) {
    d.h->ocmo_calc_disc_margin = OCMO_DISC_MARGIN_OVER + c.index;
    ASSERT_EQ(ocmo_stats(d.h, 1, 0.0, OCMOPY_PRICE, 100.0), 0) << c.why << ": " << d.last_error();
    EXPECT_EQ(d.h->ocmot_dm_index, c.index) << c.why;
    EXPECT_EQ(d.h->ocmot_disc_margin != NC, c.measured) << c.why << ": " << d.h->ocmot_disc_margin;
    if (!c.measured) continue;
    // Tranche A pays the index plus 50 bp; its payment delay takes value away, so at par the
    // margin is below the spread.
    EXPECT_GT(d.h->ocmot_disc_margin, 0.0);
    EXPECT_LT(d.h->ocmot_disc_margin, 50.0);
  }
}

} // namespace
