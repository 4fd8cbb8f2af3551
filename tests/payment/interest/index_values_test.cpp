// Index values for a date: proxies, INITIAL INDEX values by sub-name and defaults, the cell of a
// monthly forecast, lags measured from the second need date, dated schedules and their
// remembered position, the unset-cell check, and the history of a seasoned deal.
#include "payment/interest/index_values.h"

#include <gtest/gtest.h>

#include <cstring>

#include "clock/index_setup.h"
#include "payment/interest/coupon_fixture.h"
#include "support/taking_trap.h"

namespace {

// A deal whose latest index period is 10 (month 20241001), asked for the period's value.
struct IndexDeal : CouponDeal {
  IndexDeal() {
    deal.clock.latest_idx_date = 20241001;
    deal.clock.latest_idx_curper = 10;
  }
  double at(int32_t index, int32_t period, const char *subname = nullptr, int32_t lag = 0) {
    deal.clock.idx_curper = period;
    double v = -1.0;
    const std::string m = run([&] { v = cm_get_index_val2(&deal, index, subname, nullptr, nullptr, lag); });
    EXPECT_EQ(m, "");
    return v;
  }
};

TEST(IndexValues, ProxyInitialValuesAndDefaults) {
  struct Case {
    int proxy;       // -2: no proxy; else the proxy's index (-999 none)
    double spread;
    const char *lookbk; // sub-name "LOOKBK" has INITIAL INDEX 3.25 when set
    const char *asked;  // sub-name asked for
    bool own_initial;   // index 0 has INITIAL INDEX 4.0
    double expect;
    const char *reason;
  } cases[] = {
      {-999, 0.25, nullptr, nullptr, true, 0.25, "a proxy without an index is exactly its spread"},
      {1, 0.5, nullptr, nullptr, true, 4.5, "proxy index 1 (initial 4.0, new deal) plus 0.5"},
      {-2, 0, "LOOKBK", "LOOKBK", true, 3.25, "the sub-name's own initial value wins"},
      {-2, 0, "LOOKBK", "0DELAY", true, 4.0, "another sub-name takes the entry's value"},
      {-2, 0, "LOOKBK", "0DELAY", false, 5.0, "with no entry value either, the default 5.0"},
      {-2, 0, nullptr, nullptr, false, 5.0, "no initial value at all: 5.0"},
  };
  for (const Case &c : cases) {
    IndexDeal d;
    d.deal.clock.latest_idx_date = 0; // new-deal values: every period before the history
    if (c.own_initial) d.initial(0, 4.0);
    d.initial(1, 4.0);
    if (c.proxy != -2) {
      d.ix(0).fc.ix_has_proxy = 1;
      d.ix(0).fc.ix_proxy = {c.proxy, c.spread};
    }
    cmihist sub{};
    if (c.lookbk) {
      std::strcpy(sub.cmihist_name, c.lookbk);
      sub.cmihist_init_val = 3.25;
      d.ix(0).use.cmi_histp = &sub;
    }
    EXPECT_DOUBLE_EQ(d.at(0, 12, c.asked), c.expect) << c.reason;
    d.ix(0).use.cmi_histp = nullptr;
  }
}

TEST(IndexValues, ChildDealTakesTheTopDealsValues) {
  // The top deal is a new deal (mode 1) whose blocks are dated 20240110. The child has INITIAL
  // INDEX 4.25 and, with vindex0, a one-cell forecast of 7.0 that an initial value of the entry
  // in use gives way to.
  struct Case {
    double top_initial; // -1: none
    int32_t child_dated;
    bool vindex0;
    double expect;
    const char *reason;
  } cases[] = {
      {3.5, 20240115, false, 3.5, "the top deal's INITIAL INDEX serves the child"},
      {-1, 20240115, true, 7.0, "without it the child's own entry, dated in the top's month"},
      {-1, 20230615, true, 4.25, "dated in another month: the default, the child's own value"},
  };
  for (const Case &c : cases) {
    IndexDeal top, child;
    top.deal.clock.newdeal_idx_mode = 1;
    top.deal.clock.latest_idx_date = 0;
    top.b.blk_dated_date = 20240110;
    if (c.top_initial >= 0) top.initial(0, c.top_initial);
    child.deal.parent = &top.deal;
    child.deal.matriarch = &top.deal;
    child.deal.clock.latest_idx_date = 0;
    child.deal.use_vindex0 = c.vindex0 ? 1 : 0;
    child.b.blk_dated_date = c.child_dated;
    child.initial(0, 4.25);
    Forecast f({7.0});
    child.ix(0).fc.ix_vect = &f.v;
    EXPECT_DOUBLE_EQ(child.at(0, 12), c.expect) << c.reason;
    child.deal.parent = nullptr;
    child.deal.matriarch = &child.deal;
  }
}

TEST(IndexValues, MonthlyForecastCells) {
  struct Case {
    int32_t cells;   // cells 0..n-1 hold 1.0, 2.0, ...
    int32_t period;  // latest index period is 10
    int32_t lag;
    bool vindex0;
    double expect;
    const char *reason;
  } cases[] = {
      {5, 19, 0, false, 5.0, "cell 9 of a 5-cell vector is its last cell"},
      {5, 12, 0, false, 3.0, "two periods past the latest: cell 2"},
      {5, 8, 0, false, 2.0, "a period before the latest index period reads cell 1"},
      {1, 8, 0, false, 1.0, "a one-cell vector gives cell 0"},
      {5, 8, 0, true, 1.0, "with vindex0 a past period reads cell 0"},
      {5, 19, 6, false, 4.0, "a lag of 6 reads period 13: cell 3"},
      {0, 12, 0, false, 4.0, "an empty vector is no forecast: the initial value"},
  };
  for (const Case &c : cases) {
    IndexDeal d;
    d.initial(0, 4.0);
    d.deal.use_vindex0 = c.vindex0 ? 1 : 0;
    std::vector<double> v;
    for (int32_t k = 0; k < c.cells; ++k) v.push_back(k + 1.0);
    Forecast f(v);
    d.ix(0).fc.ix_vect = &f.v;
    EXPECT_DOUBLE_EQ(d.at(0, c.period, nullptr, c.lag), c.expect) << c.reason;
  }
}

TEST(IndexValues, ForecastOfTheSubname) {
  IndexDeal d;
  Forecast entry({1.0, 2.0, 3.0});
  Forecast rdelay({7.0, 8.0, 9.0});
  d.ix(0).fc.ix_vect = &entry.v;
  cmifcast rec{};
  std::strcpy(rec.cmifcast_name, "RDELAY");
  rec.fc_vect = &rdelay.v;
  d.ix(0).use.cmi_fcastp = &rec;
  EXPECT_DOUBLE_EQ(d.at(0, 12, "RDELAY"), 9.0) << "the sub-name's forecast replaces the entry's";
  EXPECT_DOUBLE_EQ(d.at(0, 12, "LOOKBK"), 3.0) << "a sub-name without a forecast keeps the entry's";
  rec.fc_default = 1;
  EXPECT_DOUBLE_EQ(d.at(0, 11), 8.0) << "no sub-name: the default-marked forecast";
  d.ix(0).use.cmi_fcastp = nullptr;
}

TEST(IndexValues, LagFromTheSecondNeedDate) {
  // Need date in period 12, second need date in period 9, latest index period 2: cell 4 of a
  // ten-cell vector when the lag of 3 runs from the second need date, cell 7 from the first.
  struct Case {
    int32_t need2;
    double expect;
    const char *reason;
  } cases[] = {
      {20240925, 5.0, "lag 10003 measures three periods back from idx_need_date2"},
      {0, 8.0, "without idx_need_date2 it is a lag of 3 from the usual period"},
  };
  for (const Case &c : cases) {
    IndexDeal d;
    d.deal.clock.latest_idx_curper = 2;
    Forecast f({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    d.ix(0).fc.ix_vect = &f.v;
    d.deal.clock.idx_curper = CMO_IDX_CURPER_DERIVE;
    d.deal.clock.idx_need_date = 20241225;
    d.deal.clock.idx_need_date2 = c.need2;
    double v = 0.0;
    EXPECT_EQ(d.run([&] { v = cm_get_index_val2(&d.deal, 0, nullptr, nullptr, nullptr, 10003); }),
              "");
    EXPECT_DOUBLE_EQ(v, c.expect) << c.reason;
    EXPECT_EQ(d.deal.clock.idx_need_date, 20241225) << "the need date is put back";
  }
}

TEST(IndexValues, DatedSchedulePosition) {
  IndexDeal d;
  Forecast f({1.0, 2.0, 3.0}, {20240110, 20240310, 20240610});
  struct Case {
    int32_t pos;  // remembered position
    int32_t date;
    double expect;
    int32_t pos_after;
    const char *reason;
  } cases[] = {
      {2, 20240101, 1.0, 0, "before the first date: the first value whatever was remembered"},
      {0, 20240310, 2.0, 1, "on an entry's date its value holds"},
      {0, 20240609, 2.0, 1, "the day before the next date"},
      {1, 20250101, 3.0, 2, "after the last date: the last value"},
      {7, 20240401, 2.0, 1, "a position past a replaced, shorter vector is brought back inside"},
  };
  for (const Case &c : cases) {
    int32_t pos = c.pos;
    EXPECT_DOUBLE_EQ(cm_get_index_val_with_schedule(&d.deal, &f.v, 0, &pos, c.date, 0, nullptr),
                     c.expect)
        << c.reason;
    EXPECT_EQ(pos, c.pos_after) << c.reason;
  }
  // Through the look-up: a future period reads the schedule at the need date.
  d.ix(0).fc.ix_vect = &f.v;
  d.deal.clock.idx_need_date = 20240415;
  EXPECT_DOUBLE_EQ(d.at(0, 12), 2.0);
  EXPECT_EQ(d.ix(0).fc.ix_sched_pos, 1) << "the entry remembers where the look-up stopped";
}

TEST(IndexValues, UnsetCellIsReportedAndReadAsFive) {
  for (int32_t level : {0, 10}) {
    IndexDeal d;
    Forecast f({4.0, CMO_INDEX_CELL_UNSET});
    d.ix(0).fc.ix_vect = &f.v;
    d.error_record.errchk_level = level;
    TakingTrap trap(&d.deal, true);
    EXPECT_DOUBLE_EQ(d.at(0, 11), CMO_DEFAULT_INDEX_VALUE);
    const bool reported = trap.took("CM_GET_INDEX_VAL: For deal TESTDEAL needed LIBOR_1MO for "
                                    "20241125, but value not set.");
    EXPECT_EQ(reported, level == 10) << "reported only at check level 10 or more";
  }
}

TEST(IndexValues, HistoryAndInitialValueOfASeasonedDeal) {
  IndexDeal d;
  d.ix(0).cmi_hist_expected = 1;
  d.deal.open_mode = 1;
  d.deal.clock.idx_filled_to_date = 20241001;
  d.deal.clock.idx_curper = 9;
  // The index's own series holds the history the IDX file gave, a year of 4.4 from 20240101.
  double values[12];
  for (double &v : values) v = 4.4;
  cmihist own{};
  std::strcpy(own.cmihist_name, "NONAME");
  own.cmihist_vvals = values;
  own.cmihist_nvals = 12;
  own.cmihist_first_date = 20240101;
  own.cmihist_last_date = 20241201;
  d.ix(0).use.cmi_used = 1;
  d.ix(0).use.cmi_histp = &own;
  d.deal.clock.idx_hist_start_date = 20240101;
  EXPECT_DOUBLE_EQ(d.at(0, 9), 4.4) << "a period the history serves reads it";
  d.ix(0).use.cmi_histp = nullptr;
  EXPECT_DOUBLE_EQ(d.at(0, 9), CMO_DEFAULT_INDEX_VALUE) << "no history: the default value";
  d.deal.clock.idx_filled_to_date = 0;
  d.initial(0, 3.75);
  EXPECT_DOUBLE_EQ(d.at(0, 9), 3.75) << "with no history filled the INITIAL INDEX value serves";
}

TEST(IndexValues, NeedDateMissing) {
  IndexDeal d;
  d.initial(0, 4.0);
  d.error_record.errchk_level = 1;
  d.deal.clock.idx_curper = CMO_IDX_CURPER_DERIVE;
  d.deal.clock.idx_need_date = 0;
  TakingTrap trap(&d.deal, true);
  double v = 0.0;
  EXPECT_EQ(d.run([&] { v = cm_get_index_val2(&d.deal, 0, nullptr, nullptr, nullptr, 0); }), "");
  EXPECT_TRUE(trap.took(CMO_MSG_IDX_NEED_DATE_ZERO));
  EXPECT_DOUBLE_EQ(v, 4.0) << "the latest index period is taken and the search goes on";
}

TEST(IndexValues, BadIndexNumber) {
  IndexDeal d;
  const std::string m =
      d.run([&] { cm_get_index_val2(&d.deal, 7, nullptr, nullptr, nullptr, 0); });
  EXPECT_NE(m.find("Bad index# 7"), std::string::npos);
}

} // namespace
