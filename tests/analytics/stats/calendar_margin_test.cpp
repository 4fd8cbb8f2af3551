// The calendar method's discounting over a projected rate: the discount margin (mode 3) at the
// caller's index forecast plus the margin, and the hedge leg (mode 103) at a deal expression's
// value, on a plain stream paid from 20240215 monthly (start 20240115, delay 30 on the 30/360
// calendar), where every period ends a coupon period. The expected sums are built here from the
// forecast, the margin and the 30/360 year fractions.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analytics/stats/calendar_stats.h"
#include "analytics/stats_fixture.h"
#include "clock/index_setup.h"
#include "deal/record/deal_vectors.h"
#include "deal/runstate/index_subnames.h"
#include "expr/parseval.h"
#include "parser/front/expr_prepare.h"
#include "util/calendar.h"

namespace {

constexpr double NC = 9999999.0;
constexpr int32_t kStart = 20240115;
constexpr int32_t kFirstPay = 20240215;

struct MarginDeal : StatsDeal {
  std::vector<double> rates; // the forecast of period i is rates[i]
  std::vector<long> dates;
  OCMO_INDEX_FCAST fcast{};
  std::vector<double> cf;

  explicit MarginDeal(std::vector<double> forecast) : rates(std::move(forecast)) {
    // The index date of a plain stream is the pay date less the deal's index offset.
    const int32_t offset = deal.clock.dci.dci_idx_deal_offset;
    dates.assign(rates.size(), 0);
    dates[1] = addmo_yyyymmdd(kFirstPay, -offset);
    fcast.inf_vindex_rates = rates.data();
    fcast.inf_vindex_dates = dates.data();
    fcast.inf_nindex_rates = static_cast<int32_t>(rates.size());
    handle.ocmo_index_fcastp = &fcast;
    cf = {0.0, 100.0, 100.0, 1100.0};
  }
  ~MarginDeal() { handle.ocmo_index_fcastp = nullptr; }

  double run(int32_t mode, double rate) {
    return cm_stats_docalc_using_calendar(&deal, nullptr, mode, kStart, 3, 0, nullptr, cf.data(),
                                          nullptr, rate, 12, 30, 0);
  }
  // The sum of the flows at the monthly rates r(i), each period a month of simple interest.
  template <typename Rate> double expected(Rate r) const {
    double F = 1.0, sum = 0.0;
    for (int32_t i = 1; i <= 3; ++i) {
      F *= 1.0 + r(i) * 30.0 / 360.0;
      sum += cf[i] / F;
    }
    return sum;
  }
};

TEST(CalendarMargin, ForecastPlusMarginAtEachPeriodsIndex) {
  struct Case {
    int32_t dm_freq;
    double margin;
  } cases[] = {{0, 1.0}, {12, -0.5}, {2, 1.0}, {4, 0.25}};
  for (const Case &c : cases) {
    MarginDeal d({0.0, 4.0, 4.5, 5.25, 5.25});
    d.deal.stats.dm_index = 9999;
    d.deal.stats.dm_freq = static_cast<int8_t>(c.dm_freq);
    const int32_t f = c.dm_freq > 0 ? c.dm_freq : 12;
    auto r = [&](int32_t i) {
      const double y = d.rates[static_cast<size_t>(i)] + c.margin;
      if (f == 12) return y / 100.0;
      // The monthly equivalent of y compounded f times a year.
      return (std::pow(1.0 + y / (100.0 * f), f / 12.0) - 1.0) * 12.0;
    };
    EXPECT_NEAR(d.run(CMO_CAL_DISC_MARGIN, c.margin), d.expected(r), 1e-9) << c.dm_freq;
  }
}

TEST(CalendarMargin, StreamsThatAreNotDiscounted) {
  // A plain stream has no index of its own: only the caller's forecast discounts it.
  MarginDeal plain({0.0, 5.0});
  plain.deal.stats.dm_index = 3;
  EXPECT_EQ(plain.run(CMO_CAL_DISC_MARGIN, 1.0), NC);
  // A rate of -100 % makes the factor 0.
  MarginDeal negative({0.0, -1300.0});
  negative.deal.stats.dm_index = 9999;
  EXPECT_EQ(negative.run(CMO_CAL_DISC_MARGIN, 100.0), NC);
  // A hedge leg whose expression number names no expression.
  MarginDeal leg({0.0, 5.0});
  EXPECT_EQ(leg.run(CMO_CAL_HEDGE_LEG, 1.0), NC);
}

TEST(CalendarMargin, HedgeLegAtTheExpressionsValue) {
  MarginDeal d({0.0, 5.0});
  exprp e = cm_pars_expr_str(&d.deal, "3.5+1");
  ASSERT_NE(e, nullptr);
  char *table[2] = {nullptr, e};
  d.deal.items.arg_expr_tab = table;
  d.deal.items.arg_expr_n = 1;
  EXPECT_NEAR(d.run(CMO_CAL_HEDGE_LEG, 1.0), d.expected([](int32_t) { return 0.045; }), 1e-9);
  d.deal.items.arg_expr_tab = nullptr;
  d.deal.items.arg_expr_n = 0;
  free_expr_unlink(e);
}

// The look-up of index values: 3 % plus a tenth of the month of the date asked for.
struct MonthLookup {
  static double of(int32_t date) { return 3.0 + 0.1 * (date / 100 % 100); }
  static double value(cmop deal, int32_t, const char *, const char *, blkp, int32_t) {
    return of(deal->clock.idx_need_date);
  }
};

// yyyymmdd of the 25th of the month `months` after January 2024; period p is paid on
// the_25th(p - 1).
int32_t the_25th(int32_t months) {
  const int32_t m = 2024 * 12 + months;
  return (m / 12) * 10000 + (m % 12 + 1) * 100 + 25;
}

TEST(CalendarMargin, QuarterlyFloaterEarnsSimpleInterestInsideItsCoupons) {
  // Coupons in periods 1, 4 and 7 of a quarterly block over index 1; settlement 20240101. Each
  // period's flow is discounted at the index of its coupon period (as of the coupon period's
  // accrual start, the projection start for the first) plus the margin, simple interest from
  // the coupon period's start; the factor compounds at coupon dates.
  StatsDeal d;
  cmo_index_services services{nullptr, &MonthLookup::value};
  cmihist sub{};
  std::vector<cmo_vindex_info> infos(2);
  infos[1].use.cmi_histp = &sub;
  std::vector<cmo_vindex_info *> table = {&infos[0], &infos[1]};
  d.deal.vindex_info = table.data();
  d.deal.cmo_nindex_info = 1;
  d.deal.clock.idx_services = &services;
  d.deal.clock.indexper = 1;
  d.deal.vect_len = 360;
  d.blk->blk_pay_at_payrule_dates = 0;
  d.blk->blk_base_stage.stage_freq = 3;
  d.blk->b_first_pay_per = 1;
  d.blk->blk_float = 1;
  d.blk->blk_index = 1;
  d.deal.stats.dm_index = 1;
  std::vector<double> cf = {0.0, 10.0, 20.0, 30.0, 40.0, 50.0, 60.0, 1070.0};
  const double margin = 0.75;
  const double got = cm_stats_docalc_using_calendar(&d.deal, d.tr, CMO_CAL_DISC_MARGIN, 20240101,
                                                    7, 0, nullptr, cf.data(), nullptr, margin,
                                                    12, 0, 0);
  d.deal.vindex_info = nullptr;
  double kept = 1.0, sum = 0.0;
  int32_t from_days = 0; // 30/360 days from settlement to the coupon period's start
  for (int32_t i = 1; i <= 7; ++i) {
    const int32_t coupon_end = i == 1 ? 1 : 1 + ((i + 1) / 3) * 3;
    const int32_t index_date = the_25th(i == 1 ? -1 : coupon_end - 4);
    const double r = (MonthLookup::of(index_date) + margin) / 100.0;
    const int32_t days = 24 + 30 * (i - 1); // 30/360 days from 20240101 to the 25th
    const double F = kept * (1.0 + r * (days - from_days) / 360.0);
    sum += cf[static_cast<size_t>(i)] / F;
    if (i == coupon_end) {
      kept = F;
      from_days = days;
    }
  }
  EXPECT_NEAR(got, sum, 1e-9);
}

} // namespace
