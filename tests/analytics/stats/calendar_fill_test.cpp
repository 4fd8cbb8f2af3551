// The fill pass of the calendar method, through the fill of the statistics parameter record:
// the pay date, index date and day count of every period, the stream carried on to the next
// coupon date, and the index values of every node projected with a look-up that tells which
// date it was asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "analytics/stats/calendar_fill.h"
#include "analytics/stats/statsparam_fill.h"
#include "analytics/stats_fixture.h"
#include "clock/index_setup.h"
#include "deal/record/deal_vectors.h"
#include "deal/runstate/index_subnames.h"
#include "deal/threads/thread_access.h"
#include "support/taking_trap.h"

namespace {

// yyyymmdd of the 25th of the month `months` after January 2024.
int32_t the_25th(int32_t months) {
  const int32_t m = 2024 * 12 + months; // months since year 0, January 2024 at offset 0
  return (m / 12) * 10000 + (m % 12 + 1) * 100 + 25;
}
// The pay date of period p: period 1 is paid on 2024-01-25, one month apart.
int32_t pay_date(int32_t p) { return the_25th(p - 1); }

// The look-up the pass reads index values through: index × 1,000,000 + the month asked for, the
// need date's month or, with a lag code of 10000 + k, the month k months before the second need
// date's. It keeps the check level each call saw.
struct RecordingLookup {
  static inline std::vector<int32_t> levels;
  static double value(cmop deal, int32_t index, const char *, const char *, blkp, int32_t lag) {
    levels.push_back(cm_thread_get_cmoerrp(deal)->errchk_level);
    int32_t date = deal->clock.idx_need_date;
    if (lag >= 10000) {
      const int32_t back = lag - 10000;
      const int32_t d2 = deal->clock.idx_need_date2;
      const int32_t m = d2 / 10000 * 12 + d2 / 100 % 100 - 1 - back;
      date = (m / 12) * 10000 + (m % 12 + 1) * 100 + 1;
    }
    return index * 1e6 + date / 100;
  }
};

// Tranche 1's block pays on the 25th, monthly by the pay rule unless `quarterly`; the run
// projects indexes from period 1 (the period before it, 2023-12-25, is the first period's
// index date when no index values were loaded).
struct FillPassDeal : StatsDeal {
  cmo_index_services services{nullptr, &RecordingLookup::value};
  cmihist sub{};
  std::vector<cmo_vindex_info> infos = std::vector<cmo_vindex_info>(2);
  std::vector<cmo_vindex_info *> table;
  std::vector<std::string> reports;

  explicit FillPassDeal(int32_t n, bool quarterly = false) {
    level_stream(n, 6.0);
    deal.clock.indexper = 1;
    deal.vect_len = 360;
    if (quarterly) {
      blk->blk_pay_at_payrule_dates = 0;
      blk->blk_base_stage.stage_freq = 3;
      blk->b_first_pay_per = 1;
    }
    RecordingLookup::levels.clear();
  }
  ~FillPassDeal() { deal.vindex_info = nullptr; }

  // Indexes 1 .. last get history, so the record carries their nodes and the tranche's two.
  void with_index_history(double start_value, int32_t last = 1) {
    infos.resize(static_cast<size_t>(last) + 1);
    for (int32_t k = 1; k <= last; ++k) {
      infos[k].use.cmi_histp = &sub;
      infos[k].cmi_init_value = start_value;
    }
    for (cmo_vindex_info &i : infos) table.push_back(&i);
    deal.vindex_info = table.data();
    deal.cmo_nindex_info = last;
    deal.clock.idx_services = &services;
  }
  ocmot_statsparam *fill() {
    TakingTrap trap(&deal);
    ocmot_statsparam *rec = cm_fill_statsparam(&deal, &util, 0);
    reports = trap.messages;
    return rec;
  }
  static const ocmot_index_values *node(const ocmot_statsparam *rec, int32_t index) {
    for (const ocmot_index_values *v = rec->sp_index_list.get(); v; v = v->iv_next.get())
      if (v->iv_index == index) return v;
    return nullptr;
  }
};

TEST(CalendarFill, MonthlyBlockStoresEveryPeriodsPayAndIndexDates) {
  FillPassDeal d(36);
  const ocmot_statsparam *rec = d.fill();
  ASSERT_NE(rec, nullptr);
  EXPECT_TRUE(d.reports.empty()) << d.reports.front();
  for (int32_t i = 1; i <= 36; ++i) {
    EXPECT_EQ(rec->sp_vdates[i], pay_date(i)) << "period " << i;
    // Each coupon period takes its index as of its accrual start, the pay date before.
    EXPECT_EQ(rec->sp_vreset_dates[i], pay_date(i - 1)) << "period " << i;
  }
  EXPECT_EQ(rec->sp_nper, 36) << "the last period ends a coupon period: no extension";
  EXPECT_EQ(rec->sp_vdates[37], 0);
  EXPECT_EQ(rec->sp_start_date, 20240101);
}

TEST(CalendarFill, QuarterlyBlockLeavesInnerMonthsAndCarriesTheStreamToTheNextCoupon) {
  // Coupons in periods 1, 4, 7, ..., 34, 37; the stream ends in period 35.
  FillPassDeal d(35, true);
  const ocmot_statsparam *rec = d.fill();
  ASSERT_NE(rec, nullptr);
  EXPECT_TRUE(d.reports.empty()) << d.reports.front();
  EXPECT_EQ(rec->sp_vreset_dates[1], pay_date(0)) << "the first coupon: the projection start";
  for (int32_t i = 2; i <= 34; ++i) {
    const bool coupon = (i - 1) % 3 == 0;
    EXPECT_EQ(rec->sp_vreset_dates[i], coupon ? pay_date(i - 3) : 0) << "period " << i;
  }
  EXPECT_EQ(rec->sp_vreset_dates[35], 0) << "the last period is no coupon of its own";
  EXPECT_EQ(rec->sp_nper, 37);
  EXPECT_EQ(rec->sp_vdates[36], pay_date(36));
  EXPECT_EQ(rec->sp_vdates[37], pay_date(37));
  EXPECT_EQ(rec->sp_vreset_dates[36], 0);
  EXPECT_EQ(rec->sp_vreset_dates[37], pay_date(34)) << "the coupon from period 34 to 37";
  EXPECT_EQ(rec->sp_vdates[38], 0);
}

TEST(CalendarFill, NodesHoldEachPeriodsProjectedIndex) {
  struct Case {
    bool quarterly;
    int32_t n;
    const char *why;
  } cases[] = {{false, 36, "monthly"}, {true, 35, "quarterly, carried on to period 37"}};
  for (const Case &c : cases) {
    FillPassDeal d(c.n, c.quarterly);
    d.with_index_history(4.25);
    cm_thread_get_cmoerrp(&d.deal)->errchk_level = 12;
    const ocmot_statsparam *rec = d.fill();
    ASSERT_NE(rec, nullptr) << c.why;
    EXPECT_TRUE(d.reports.empty()) << c.why << ": " << d.reports.front();
    const ocmot_index_values *own = FillPassDeal::node(rec, 1);
    const ocmot_index_values *tranche = FillPassDeal::node(rec, CMO_IV_OWN_INDEX);
    const ocmot_index_values *floor = FillPassDeal::node(rec, CMO_IV_INDEX_FLOOR);
    ASSERT_TRUE(own && tranche && floor) << c.why;
    // The first period took the projection start as its index date: the index's start value.
    EXPECT_DOUBLE_EQ(own->iv_values[1], 4.25) << c.why;
    const int32_t last = c.quarterly ? 37 : 36;
    for (int32_t i = 2; i <= c.n; ++i) {
      // Every period reads the index as of the accrual start of the coupon period it is in.
      const int32_t coupon_end = c.quarterly ? 1 + ((i - 1 + 2) / 3) * 3 : i;
      const int32_t start = c.quarterly ? coupon_end - 3 : i - 1;
      const double expected = 1e6 + pay_date(start) / 100;
      EXPECT_DOUBLE_EQ(own->iv_values[i], expected) << c.why << ", period " << i;
      EXPECT_DOUBLE_EQ(tranche->iv_values[i], expected)
          << c.why << ": a fixed block reads the node before's index, period " << i;
      EXPECT_EQ(floor->iv_values[i], 0.0) << c.why << ": a fixed block has no index floor";
    }
    for (int32_t j = c.n + 1; j <= last; ++j) {
      // The added months read the index a coupon period (3 months) before their own date.
      const int32_t m = pay_date(j) / 10000 * 12 + pay_date(j) / 100 % 100 - 1 - 3;
      const double expected = 1e6 + (m / 12) * 100 + (m % 12 + 1);
      EXPECT_DOUBLE_EQ(own->iv_values[j], expected) << c.why << ", added period " << j;
    }
    EXPECT_EQ(own->iv_n, last + 1) << c.why;
    ASSERT_FALSE(RecordingLookup::levels.empty());
    EXPECT_EQ(RecordingLookup::levels.front(), 10) << "the pass's look-ups run at level 10";
    EXPECT_EQ(cm_thread_get_cmoerrp(&d.deal)->errchk_level, 12) << "and the level comes back";
    cm_thread_get_cmoerrp(&d.deal)->errchk_level = 0;
  }
}

TEST(CalendarFill, TranchesOwnNodeReadsTheCouponIndexOfAFloatingBlock) {
  // Nodes 1, 2, own, floor. The block floats on index 1: its own node reads index 1, not index
  // 2 of the node before it, which a fixed block's own node would read.
  struct Case {
    int8_t floats;
    int32_t own_index;
    const char *why;
  } cases[] = {{1, 1, "a floater reads its coupon index"},
               {0, 2, "a fixed block reads the node before's index"}};
  for (const Case &c : cases) {
    FillPassDeal d(12);
    d.with_index_history(0.0, 2);
    d.blk->blk_float = c.floats;
    d.blk->blk_index = 1;
    const ocmot_statsparam *rec = d.fill();
    ASSERT_NE(rec, nullptr) << c.why;
    const ocmot_index_values *own = FillPassDeal::node(rec, CMO_IV_OWN_INDEX);
    ASSERT_NE(own, nullptr) << c.why;
    for (int32_t i = 2; i <= 12; ++i)
      EXPECT_DOUBLE_EQ(own->iv_values[i], c.own_index * 1e6 + pay_date(i - 1) / 100)
          << c.why << ", period " << i;
  }
}

TEST(CalendarFill, LaggedNodesShiftByTheLag) {
  // The record's index lag L reads every look-up L months back from the period's pay date: a
  // positive lag keeps period i's value at position i + L and fills positions 1 to L + 1 from
  // the first period; a negative lag carries a monthly stream -L months past its end.
  struct Case {
    int32_t lag;
    int32_t nper; // the record's period count after the pass
  } cases[] = {{2, 14}, {-2, 14}};
  for (const Case &c : cases) {
    FillPassDeal d(12);
    d.with_index_history(0.0);
    ocmot_statsparam *rec = d.fill();
    ASSERT_NE(rec, nullptr) << c.lag;
    rec->sp_index_lag = c.lag;
    rec->sp_nper = 12 + std::max(c.lag, 0);
    cm_calendar_fill pass(&d.deal, d.tr, d.blk, 20240101, 12);
    for (int32_t i = 1; i <= 12; ++i) pass.period(i, pay_date(i), i, pay_date(i), 0);
    const ocmot_index_values *own = FillPassDeal::node(rec, 1);
    ASSERT_NE(own, nullptr);
    // The look-up of lag code 10000 + k reads the month k months before the pay date.
    auto month_value = [](int32_t date, int32_t back) {
      const int32_t m = date / 10000 * 12 + date / 100 % 100 - 1 - back;
      return 1e6 + (m / 12) * 100 + (m % 12 + 1);
    };
    if (c.lag > 0) {
      // Position q holds the month q - L - 1 periods after period 1's, one month back.
      for (int32_t q = 1; q <= 12 + c.lag; ++q)
        EXPECT_DOUBLE_EQ(own->iv_values[q], month_value(pay_date(1), 1 + c.lag + 1 - q))
            << "position " << q;
    } else {
      for (int32_t q = 1; q <= 12 - c.lag; ++q)
        EXPECT_DOUBLE_EQ(own->iv_values[q], month_value(pay_date(q), 1)) << "position " << q;
      EXPECT_EQ(rec->sp_vdates[13], pay_date(13)) << "carried on, unadjusted";
    }
    EXPECT_EQ(rec->sp_nper, c.nper) << c.lag;
  }
}

} // namespace
