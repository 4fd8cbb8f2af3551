// Index forecasts through the handle's forecast record and a run's index set-up, on the plain
// fixture deal with some of its indexes marked referenced by the test.
#include "api/ocmo_index_set.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <string>
#include <vector>

#include "api/handle/opened_deal.h"
#include "api/support/index_forecasts.h"
#include "api/support/index_vectors.h"
#include "deal/record/deal_vectors.h"
#include "deal/record/environment.h"
#include "deal/record/index_registry.h"
#include "deal/runstate/index_subnames.h"
#include "deal/threads/thread_access.h"
#include "payment/interest/index_values.h"
#include "support/taking_trap.h"

namespace {

struct Opened : OpenedDeal {
  cmo_vindex_info *index(int32_t i) const { return cm_get_cmip(deal(), i); }
  // The by-period forecast stored for the index under the name, or NULL.
  const cmifcast *stored(int32_t i, const char *name = "NONAME") const {
    for (const cmifcast *f = index(i)->use.cmi_fcastp; f; f = f->cmifcast_next)
      if (std::string(f->cmifcast_name) == name && f->fc_vrates) return f;
    return nullptr;
  }
};

TEST(IndexSet, ByPeriodForecastIsCopiedAndTheRecordLeftEmpty) {
  Opened o;
  ASSERT_NE(o.h, nullptr);
  o.h->ocmo_index_current_subname = nullptr;
  double rates[4] = {0.0, 4.0, 4.5, 5.0};
  ocmo_index_set(o.h, 2, 3, rates);
  EXPECT_EQ(o.last_error(), "");
  const cmifcast *f = o.stored(2);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->fc_n, 3);
  EXPECT_NE(f->fc_vrates, rates);
  EXPECT_EQ(std::vector<double>(f->fc_vrates, f->fc_vrates + 4),
            std::vector<double>(rates, rates + 4));
  const OCMO_INDEX_FCAST *fc = o.h->ocmo_index_fcastp;
  EXPECT_EQ(fc->inf_index_fcast_method, OCMOINDEX_FCAST_BY_PERIOD);
  EXPECT_EQ(fc->inf_nindex_rates, 0);
  EXPECT_EQ(fc->inf_vindex_rates, nullptr);
}

// The stored forecast is the vector the index look-up and the ARM paths read: the index's
// current forecast and its sub-name's, over the stored cells. A new store replaces it; clearing
// the index's forecasts lets go of it. A record without rates stores as many zero cells.
TEST(IndexSet, StoredForecastIsTheIndexesCurrentVector) {
  Opened o;
  ASSERT_NE(o.h, nullptr);
  o.h->ocmo_index_current_subname = nullptr;
  double first[3] = {5.0, 5.5, 6.0};
  ocmo_index_set(o.h, 2, 2, first);
  double again[4] = {4.0, 4.25, 4.5, 4.75};
  ocmo_index_set(o.h, 2, 3, again);
  ASSERT_EQ(o.last_error(), "");
  const cmifcast *f = o.stored(2);
  ASSERT_NE(f, nullptr);
  const cmo_index_vector *v = o.index(2)->fc.ix_vect;
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(f->fc_vect, v);
  EXPECT_EQ(v->iv_values, f->fc_vrates);
  EXPECT_EQ(v->iv_count, 4);
  EXPECT_EQ(o.index(2)->fc.ix_filled, 3);
  EXPECT_EQ(std::vector<double>(v->iv_values, v->iv_values + 4),
            std::vector<double>(again, again + 4));

  OCMO_INDEX_FCAST *fc = o.h->ocmo_index_fcastp;
  fc->inf_index_fcast_method = OCMOINDEX_FCAST_BY_PERIOD;
  fc->inf_nindex_rates = 2;
  fc->inf_vindex_rates = nullptr;
  ocmo_set_index_forecast(o.h, 2);
  ASSERT_EQ(o.last_error(), "");
  v = o.index(2)->fc.ix_vect;
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(std::vector<double>(v->iv_values, v->iv_values + v->iv_count),
            std::vector<double>(3, 0.0));
  fc->inf_nindex_rates = 0;

  cm_clear_index_forecasts(o.deal(), 2);
  EXPECT_EQ(o.index(2)->fc.ix_vect, nullptr);
  EXPECT_EQ(o.stored(2), nullptr);
}

// A failed store leaves the record without the caller's count and vector as well.
TEST(IndexSet, FailedStoreLeavesTheRecordEmpty) {
  Opened o;
  ASSERT_NE(o.h, nullptr);
  double rates[2] = {0.0, 4.0};
  ocmo_index_set(o.h, 9999, 1, rates);
  EXPECT_EQ(o.last_error(), "Bad index# 9999 ");
  EXPECT_EQ(o.h->ocmo_index_fcastp->inf_nindex_rates, 0);
  EXPECT_EQ(o.h->ocmo_index_fcastp->inf_vindex_rates, nullptr);
  ocmo_index_set(o.h, 2, -1, rates);
  EXPECT_EQ(o.last_error(), "OCMO_SET_INDEX_FORECAST/OCMO_INDEX_SET: length of the vector of index "
                            "forecast rates nindex_rates < 0 ");
  EXPECT_EQ(o.h->ocmo_index_fcastp->inf_vindex_rates, nullptr);
}

TEST(IndexSet, SetForecastRefusals) {
  double rates[3] = {0.0, 4.0, 4.5};
  long dates[3] = {0, 20240201, 20240301};
  struct Case {
    const char *name;
    int32_t method, n;
    bool with_dates;
    int32_t pmt_mode, run_stage, check_level;
    const char *message; // "" accepted
  } cases[] = {
      {"by period", 0, 2, false, 0, 1, 0, ""},
      {"portfolio method", 3, 2, false, 0, 1, 0,
       "OCMO_SET_INDEX_FORECAST/OCMO_INDEX_SET: Index forecast method "
       "OCMOINDEX_FCAST_FOR_PORTFOLIO_DM is valid only for portfolio reporting OCMO structures."},
      {"negative count", 0, -1, false, 0, 1, 0,
       "OCMO_SET_INDEX_FORECAST/OCMO_INDEX_SET: length of the vector of index forecast rates "
       "nindex_rates < 0 "},
      {"payment-by-payment run", 0, 2, false, 1, 1, 0,
       "OCMO_SET_INDEX_FORECAST/OCMO_INDEX_SET:  Can't be called within Pmt_to_pmt mode;"},
      {"payment-by-payment set-up asks", 0, 2, false, 888, 1, 0, ""},
      {"payment-by-payment after the run", 0, 2, false, 1, 4, 0, ""},
      {"payment-by-payment unchecked", 0, 2, false, 1, 1, -1, ""},
      {"dated without dates", 2, 2, false, 0, 1, 0,
       "index_fcast_methods OCMOINDEX_FCAST_EXPLICIT_DATES/OCMOINDEX_FCAST_MONTHLY_ANCHORED "
       "require both ocmo_index_fcastp->inf_vindex_rates and ocmo_index_fcastp->inf_vindex_dates "},
      {"dated with one rate", 1, 1, true, 0, 1, 0,
       "index_fcast_methods OCMOINDEX_FCAST_EXPLICIT_DATES/OCMOINDEX_FCAST_MONTHLY_ANCHORED "
       "require ocmo_index_fcastp->inf_nindex_rates > 1"},
      {"dated of 0 rates without dates", 2, 0, false, 0, 1, 0,
       "index_fcast_methods OCMOINDEX_FCAST_EXPLICIT_DATES/OCMOINDEX_FCAST_MONTHLY_ANCHORED "
       "require both ocmo_index_fcastp->inf_vindex_rates and ocmo_index_fcastp->inf_vindex_dates "},
      // 0 rates under a dated method are refused for an index that is not of kind 1 (the
      // fixture's index 2 is not used by coupons alone); see ZeroRatesOfAKind1Index.
      {"anchored of 0 rates", 1, 0, true, 0, 1, 0,
       "index_fcast_methods OCMOINDEX_FCAST_EXPLICIT_DATES/OCMOINDEX_FCAST_MONTHLY_ANCHORED "
       "require ocmo_index_fcastp->inf_nindex_rates > 1"},
      {"dated of 0 rates", 2, 0, true, 0, 1, 0,
       "index_fcast_methods OCMOINDEX_FCAST_EXPLICIT_DATES/OCMOINDEX_FCAST_MONTHLY_ANCHORED "
       "require ocmo_index_fcastp->inf_nindex_rates > 1"},
      {"by period of 0 rates", 0, 0, false, 0, 1, 0, ""},
      {"dated", 2, 2, true, 0, 1, 0, ""},
      {"anchored", 1, 2, true, 0, 1, 0, ""},
      {"unknown method", 7, 2, true, 0, 1, 0, "bad index_fcastp->inf_index_forecast_method"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Opened o;
    ASSERT_NE(o.h, nullptr);
    OCMO_INDEX_FCAST *fc = o.h->ocmo_index_fcastp;
    fc->inf_index_fcast_method = c.method;
    fc->inf_nindex_rates = c.n;
    fc->inf_vindex_rates = rates;
    fc->inf_vindex_dates = c.with_dates ? dates : nullptr;
    o.h->ocmo_pmt_to_pmt_mode = c.pmt_mode;
    o.h->ocmo_run_stage = c.run_stage;
    cm_thread_get_cmoerrp(o.deal())->errchk_level = c.check_level;
    ocmo_set_index_forecast(o.h, 2);
    EXPECT_EQ(o.last_error(), c.message);
    EXPECT_EQ(o.stored(2) != nullptr, std::string(c.message).empty());
    fc->inf_vindex_rates = nullptr;
    fc->inf_vindex_dates = nullptr;
    o.h->ocmo_pmt_to_pmt_mode = 0;
  }
}

// An index of kind 1 (used by coupons alone) takes a dated forecast of 0 rates by period: one
// cell, the given current value. An index with any other use refuses it, stored nothing.
TEST(IndexSet, ZeroRatesOfAKind1Index) {
  double rates[1] = {4.25};
  long dates[1] = {0};
  struct Case {
    const char *name;
    int32_t method;
    uint8_t uses;
    bool taken;
  } cases[] = {
      {"anchored, coupon only", OCMOINDEX_FCAST_MONTHLY_ANCHORED, 1, true},
      {"explicit dates, coupon only", OCMOINDEX_FCAST_EXPLICIT_DATES, 1, true},
      {"anchored, coupon and data", OCMOINDEX_FCAST_MONTHLY_ANCHORED, 3, false},
      {"explicit dates, collateral only", OCMOINDEX_FCAST_EXPLICIT_DATES, 4, false},
      {"explicit dates, registered without use", OCMOINDEX_FCAST_EXPLICIT_DATES, 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Opened o;
    ASSERT_NE(o.h, nullptr);
    o.index(2)->use.cmi_referenced_by_flag = c.uses;
    OCMO_INDEX_FCAST *fc = o.h->ocmo_index_fcastp;
    fc->inf_index_fcast_method = c.method;
    fc->inf_nindex_rates = 0;
    fc->inf_vindex_rates = rates;
    fc->inf_vindex_dates = dates;
    ocmo_set_index_forecast(o.h, 2);
    fc->inf_vindex_rates = nullptr;
    fc->inf_vindex_dates = nullptr;
    const cmo_index_vector *v = o.index(2)->fc.ix_vect;
    if (!c.taken) {
      EXPECT_EQ(o.last_error(), CMO_MSG_FCAST_NEEDS_TWO_RATES);
      EXPECT_EQ(v, nullptr);
      continue;
    }
    EXPECT_EQ(o.last_error(), "");
    ASSERT_NE(v, nullptr);
    EXPECT_NE(v->iv_kind, CMO_INDEX_VECT_SCHEDULE);
    EXPECT_EQ(v->iv_dates, nullptr);
    EXPECT_EQ(std::vector<double>(v->iv_values, v->iv_values + v->iv_count),
              std::vector<double>{4.25});
    EXPECT_EQ(v->iv_proxy_ok, 1) << "a forecast of 0 rates is the default";
    EXPECT_EQ(o.deal()->items.index_fcast_copied, 0) << "not kept as a dated schedule";
  }
}

// An index that takes its current value from the forecast gets cell 1 as cell 0, whatever the
// method, once the forecast has two cells; the deal's USE_VINDEX0 setting keeps cell 0 as
// given, and so does an index without the flag.
TEST(IndexSet, CurrentValueTakenFromTheForecast) {
  struct Case {
    const char *name;
    uint8_t index_flag, deal_setting;
    int32_t method, n;
    std::vector<double> rates;
    std::vector<long> dates;
    std::vector<double> cells;
  } cases[] = {
      {"by period", 1, 0, OCMOINDEX_FCAST_BY_PERIOD, 2, {3.0, 4.0, 4.5}, {}, {4.0, 4.0, 4.5}},
      {"explicit dates", 1, 0, OCMOINDEX_FCAST_EXPLICIT_DATES, 3, {3.0, 4.0, 4.5},
       {0, 20240701, 20240801}, {4.0, 4.0, 4.5}},
      {"one cell: nothing to take", 1, 0, OCMOINDEX_FCAST_BY_PERIOD, 0, {3.0}, {}, {3.0}},
      {"the deal reads cell 0", 1, 1, OCMOINDEX_FCAST_BY_PERIOD, 2, {3.0, 4.0, 4.5}, {},
       {3.0, 4.0, 4.5}},
      {"index without the flag", 0, 0, OCMOINDEX_FCAST_BY_PERIOD, 2, {3.0, 4.0, 4.5}, {},
       {3.0, 4.0, 4.5}},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.name);
    Opened o;
    ASSERT_NE(o.h, nullptr);
    o.index(2)->fc.ix_use_vindex0 = c.index_flag;
    o.deal()->use_vindex0 = c.deal_setting;
    OCMO_INDEX_FCAST *fc = o.h->ocmo_index_fcastp;
    fc->inf_index_fcast_method = c.method;
    fc->inf_nindex_rates = c.n;
    fc->inf_vindex_rates = c.rates.data();
    fc->inf_vindex_dates = c.dates.empty() ? nullptr : c.dates.data();
    ocmo_set_index_forecast(o.h, 2);
    fc->inf_vindex_rates = nullptr;
    fc->inf_vindex_dates = nullptr;
    fc->inf_nindex_rates = 0;
    ASSERT_EQ(o.last_error(), "");
    const cmo_index_vector *v = o.index(2)->fc.ix_vect;
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(std::vector<double>(v->iv_values, v->iv_values + v->iv_count), c.cells);
    if (v->iv_dates) {
      EXPECT_EQ(v->iv_dates[0], 0);
    }
  }
}

// A dated forecast set through the handle's record for index 2 of a deal whose first payment
// date is 25 June 2024.
struct Dated : Opened {
  Dated() { deal()->clock.first_paydate = 20240625; }
  std::string set(int32_t method, std::vector<double> rates, std::vector<long> dates) {
    OCMO_INDEX_FCAST *fc = h->ocmo_index_fcastp;
    fc->inf_index_fcast_method = method;
    fc->inf_nindex_rates = static_cast<int32_t>(rates.size());
    fc->inf_vindex_rates = rates.data();
    fc->inf_vindex_dates = dates.data();
    ocmo_set_index_forecast(h, 2);
    fc->inf_vindex_rates = nullptr;
    fc->inf_vindex_dates = nullptr;
    fc->inf_nindex_rates = 0;
    return last_error();
  }
  std::vector<double> cells() const {
    const cmo_index_vector *v = index(2)->fc.ix_vect;
    return v ? std::vector<double>(v->iv_values, v->iv_values + v->iv_count) : std::vector<double>{};
  }
};

// One rate a month from the anchor month (rate 1's; rate 0 is the current value), realigned so
// that cell 2 is the first payment month: later anchors repeat rate 0 up to the anchor,
// earlier ones drop the months before, and when fewer than two cells would remain cell 1 takes
// the last rate.
TEST(IndexForecastDates, MonthlyAnchoredIsAlignedToTheFirstPaymentMonth) {
  struct Case {
    long anchor;
    std::vector<double> cells;
    const char *why;
  } cases[] = {
      {20240610, {1, 1, 2, 3, 4}, "in the first payment month: cell 2 is rate 1"},
      {20240915, {1, 1, 1, 1, 1, 2, 3, 4}, "three months later: cells 1 to 4 are rate 0"},
      {20240515, {1, 2, 3, 4}, "one month before: as given"},
      {20240415, {1, 3, 4}, "two months before: rate 1 dropped"},
      {20240315, {1, 4}, "three months before: two cells remain"},
      {20240115, {1, 4}, "five months before: the last rate alone"},
  };
  for (const Case &c : cases) {
    Dated o;
    ASSERT_NE(o.h, nullptr);
    EXPECT_EQ(o.set(OCMOINDEX_FCAST_MONTHLY_ANCHORED, {1, 2, 3, 4}, {0, c.anchor}), "") << c.why;
    EXPECT_EQ(o.cells(), c.cells) << c.why;
    EXPECT_EQ(o.index(2)->fc.ix_vect->iv_kind, 0) << "a monthly vector";
    EXPECT_EQ(o.deal()->items.index_fcast_copied, 0) << c.why;
  }
}

// Rate i holds from date i: the schedule is what the index look-up reads by date, date 0 is
// stored as 0 so rate 0 answers before date 1, and the deal is marked for the coupons' need
// dates.
TEST(IndexForecastDates, ExplicitDatesMakeADatedSchedule) {
  Dated o;
  ASSERT_NE(o.h, nullptr);
  ASSERT_EQ(o.set(OCMOINDEX_FCAST_EXPLICIT_DATES, {1.0, 2.0, 3.0}, {99, 20240301, 20240601}), "");
  const cmo_index_vector *v = o.index(2)->fc.ix_vect;
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->iv_kind, CMO_INDEX_VECT_SCHEDULE);
  EXPECT_EQ(std::vector<int32_t>(v->iv_dates, v->iv_dates + v->iv_count),
            (std::vector<int32_t>{0, 20240301, 20240601}));
  EXPECT_EQ(o.deal()->items.index_fcast_copied, 1);
  struct Case {
    int32_t date;
    double value;
  } cases[] = {{20240101, 1.0}, {20240301, 2.0}, {20240415, 2.0}, {20240701, 3.0}};
  int32_t pos = 0;
  for (const Case &c : cases)
    EXPECT_EQ(cm_get_index_val_with_schedule(o.deal(), v, 0, &pos, c.date, 2, nullptr), c.value)
        << c.date;
}

TEST(IndexForecastDates, BadDatesAreRefused) {
  struct Case {
    int32_t method;
    std::vector<long> dates;
    const char *message;
  } cases[] = {
      {OCMOINDEX_FCAST_MONTHLY_ANCHORED, {0, 20241345},
       "Index forecast: incorrect date ocmo_index_fcastp->inf_vindex_dates[1]=20241345 "},
      {OCMOINDEX_FCAST_EXPLICIT_DATES, {0, 20240301, 0},
       "Index forecast: incorrect date ocmo_index_fcastp->inf_vindex_dates[2]=0 "},
      {OCMOINDEX_FCAST_EXPLICIT_DATES, {0, 20240301, 20240301},
       "Index forecast dates should increase:  ocmo_index_fcastp->inf_vindex_dates[1]=20240301  "
       "ocmo_index_fcastp->inf_vindex_dates[2]=20240301"},
  };
  for (const Case &c : cases) {
    Dated o;
    ASSERT_NE(o.h, nullptr);
    double earlier[2] = {0.0, 4.0};
    ocmo_index_set(o.h, 2, 1, earlier);
    EXPECT_EQ(o.set(c.method, {1.0, 2.0, 3.0}, c.dates), c.message);
    EXPECT_EQ(o.stored(2), nullptr) << "the refused forecast leaves no vector: " << c.message;
    EXPECT_EQ(o.index(2)->fc.ix_vect, nullptr) << c.message;
  }
}

// Given rates below the index's FLOOR are raised to it unless the handle ignores index caps and
// floors; the forecast's default flag (always set for a forecast without rates) lets a proxy
// index serve.
TEST(IndexForecastDates, FloorAndProxyMark) {
  struct Case {
    int32_t ignore;
    int32_t default_flag, n;
    std::vector<double> cells;
    uint8_t proxy_ok;
  } cases[] = {
      {0, 0, 2, {1.5, 1.5, 3.0}, 0},
      {1, 1, 2, {1.0, 0.5, 3.0}, 1},
      {0, 0, 0, {1.5}, 1}, // no rates after the current value: that one is floored too
  };
  for (const Case &c : cases) {
    Dated o;
    ASSERT_NE(o.h, nullptr);
    indexidl *def = o.deal()->envp->env_vindex_defs[2];
    ASSERT_NE(def, nullptr);
    const double saved = def->floor;
    def->floor = 1.5;
    o.h->ocmo_ignore_index_capflrs = c.ignore;
    o.h->ocmo_index_fcastp->inf_default_flag = c.default_flag;
    double rates[3] = {1.0, 0.5, 3.0};
    ocmo_index_set(o.h, 2, c.n, rates);
    def->floor = saved;
    EXPECT_EQ(o.last_error(), "");
    EXPECT_EQ(o.cells(), c.cells) << c.ignore << " " << c.n;
    EXPECT_EQ(o.index(2)->fc.ix_vect->iv_proxy_ok, c.proxy_ok) << c.n;
  }
}

// A portfolio's report handle hands its discount-margin forecast to the internal deal: index
// number 0 and the portfolio method are required; the internal deal's record becomes a monthly
// forecast anchored a month before its current date, stored for its first referenced index.
TEST(IndexForecastDates, PortfolioReportHandleForecast) {
  struct Case {
    int32_t method, index;
    const char *message; // "" stored
  } cases[] = {
      {OCMOINDEX_FCAST_FOR_PORTFOLIO_DM, 2,
       "OCMO_SET_INDEX_FORECAST/OCMO_INDEX_SET: Use index number 0 when supplying index rates "
       "to use for discount margin in porfolio pricing."},
      {OCMOINDEX_FCAST_MONTHLY_ANCHORED, 0,
       "OCMO_SET_INDEX_FORECAST/OCMO_INDEX_SET: Index forecast method must be set to "
       "OCMOINDEX_FCAST_FOR_PORTFOLIO_DM for portfolio pricing."},
      {OCMOINDEX_FCAST_FOR_PORTFOLIO_DM, 0, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    Opened internal;
    ASSERT_NE(internal.h, nullptr);
    internal.index(3)->use.cmi_used = 1;
    internal.h->ocmo_current_deal_date = 20240315;
    double rates[3] = {5.0, 5.25, 5.5};
    OCMO_INDEX_FCAST given{};
    given.inf_index_fcast_method = c.method;
    given.inf_nindex_rates = 2;
    given.inf_vindex_rates = rates;
    OCMO report{};
    report.ocmo_portf_ocmop = internal.h;
    report.ocmo_index_fcastp = &given;
    ocmo_set_index_forecast(&report, c.index);
    EXPECT_EQ(internal.last_error(), c.message);
    OCMO_INDEX_FCAST *own = internal.h->ocmo_index_fcastp;
    if (*c.message == 0) {
      EXPECT_EQ(own->inf_index_fcast_method, OCMOINDEX_FCAST_MONTHLY_ANCHORED);
      EXPECT_EQ(own->inf_nindex_rates, 2);
      ASSERT_NE(own->inf_vindex_rates, nullptr);
      EXPECT_NE(own->inf_vindex_rates, rates);
      EXPECT_EQ(std::vector<double>(own->inf_vindex_rates, own->inf_vindex_rates + 3),
                std::vector<double>(rates, rates + 3));
      ASSERT_NE(own->inf_vindex_dates, nullptr);
      EXPECT_EQ(own->inf_vindex_dates[1], 20240215);
      EXPECT_NE(internal.stored(3), nullptr) << "the internal deal's first referenced index";
    } else {
      EXPECT_EQ(internal.stored(3), nullptr);
    }
    // The portfolio owns these vectors and frees them before the internal deal goes.
    std::free(own->inf_vindex_rates);
    own->inf_vindex_rates = nullptr;
    std::free(own->inf_vindex_dates);
    own->inf_vindex_dates = nullptr;
    own->inf_nindex_rates = 0;
  }
}

std::vector<std::string> g_asked;
bool g_answer = true;

void index_callback(OCMO *h, int32_t index) {
  const char *sub = h->ocmo_index_current_subname;
  g_asked.push_back(std::to_string(index) + " " + (sub ? sub : "(null)"));
  if (!g_answer) return;
  double rates[2] = {0.0, 3.0 + index};
  ocmo_index_set(h, index, 1, rates);
}

TEST(IndexVectors, ReferencedIndexesCounted) {
  Opened o;
  ASSERT_NE(o.h, nullptr);
  ASSERT_GE(o.deal()->cmo_nindex_info, 7);
  EXPECT_EQ(cmo_calc_nindexes_referenced(o.deal()), 0); // fixed coupons only
  for (int32_t i : {0, 3, 5}) o.index(i)->use.cmi_used = i == 5 ? 2 : 1;
  EXPECT_EQ(cmo_calc_nindexes_referenced(o.deal()), 3);
}

// The callback is asked once per referenced index (for the index as a whole when it has no
// sub-names), and its answer is stored.
TEST(IndexVectors, CallbackAskedPerReferencedIndex) {
  Opened o;
  ASSERT_NE(o.h, nullptr);
  for (int32_t i : {1, 4}) o.index(i)->use.cmi_used = 1;
  g_asked.clear();
  g_answer = true;
  TakingTrap trap(o.deal());
  ocmo_setup_index_vects(o.h, index_callback);
  EXPECT_TRUE(trap.messages.empty());
  EXPECT_EQ(g_asked, (std::vector<std::string>{"1 MULTIPLE", "4 MULTIPLE"}));
  for (int32_t i : {1, 4}) {
    SCOPED_TRACE(i);
    ASSERT_NE(o.stored(i, "MULTIPLE"), nullptr);
    EXPECT_EQ(o.stored(i, "MULTIPLE")->fc_vrates[1], 3.0 + i);
  }
  EXPECT_EQ(o.stored(2, "MULTIPLE"), nullptr);
}

TEST(IndexVectors, CallbackThatDoesNotAnswerIsRefused) {
  struct Case {
    int32_t check_level;
    size_t messages;
  } cases[] = {{0, 1}, {-1, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.check_level);
    Opened o;
    ASSERT_NE(o.h, nullptr);
    o.index(3)->use.cmi_used = 1;
    cm_thread_get_cmoerrp(o.deal())->errchk_level = c.check_level;
    g_asked.clear();
    g_answer = false;
    TakingTrap trap(o.deal());
    ocmo_setup_index_vects(o.h, index_callback);
    EXPECT_EQ(g_asked, std::vector<std::string>{"3 MULTIPLE"});
    ASSERT_EQ(trap.messages.size(), c.messages);
    if (c.messages) {
      EXPECT_EQ(trap.messages[0], CMO_MSG_INDEX_SET_NOT_CALLED);
    }
  }
}

// Without a callback the index's current value (else its initial value) is its one-rate
// forecast, a value not known (0.0, below -1000.0) giving way to the default value: the initial
// value when the deal has one, else 5.0. A forecast stored before the set-up is replaced, and
// the caller's default flag of the forecast record is back afterwards.
TEST(IndexVectors, CurrentInitialOrDefaultValueWithoutCallback) {
  constexpr double kNone = CMO_NO_INIT_INDEX_VALUE;
  struct Case {
    const char *why;
    double current; // the run's current value of the index; kNone: the deal keeps none
    double init;
    double stored;
  } cases[] = {
      {"no current value: the initial value", kNone, 4.5, 4.5},
      {"a negative initial value is a value", kNone, -2.0, -2.0},
      {"the current value first", 3.25, 4.5, 3.25},
      {"a current 0.0 is not known", 0.0, 4.5, 4.5},
      {"a current value below -1000 is not known", -5000.0, 4.5, 4.5},
      {"no initial value either: 5.0", 0.0, kNone, 5.0},
      {"no value at all: 5.0", kNone, kNone, 5.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    Opened o;
    ASSERT_NE(o.h, nullptr);
    o.index(5)->use.cmi_used = 1;
    o.index(5)->cmi_init_value = c.init;
    std::vector<double> &current = o.deal()->clock.cmih_vals;
    current.clear();
    if (c.current != kNone) current.assign(6, 0.0), current[5] = c.current;
    double earlier[3] = {0.0, 1.0, 1.0};
    o.h->ocmo_index_current_subname = const_cast<char *>("MULTIPLE");
    ocmo_index_set(o.h, 5, 2, earlier);
    ASSERT_NE(o.h->ocmo_index_fcastp, nullptr);
    o.h->ocmo_index_fcastp->inf_default_flag = 7;
    TakingTrap trap(o.deal());
    ocmo_setup_index_vects(o.h, nullptr);
    EXPECT_TRUE(trap.messages.empty());
    EXPECT_EQ(o.h->ocmo_index_fcastp->inf_default_flag, 7);
    const cmifcast *f = o.stored(5, "MULTIPLE");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->fc_n, 1);
    EXPECT_EQ(f->fc_vrates[1], c.stored);
  }
}

} // namespace
