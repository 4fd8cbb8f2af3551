// The index facts of the discount margin: the index floor a block's coupon limit implies, the
// caller's forecast look-up and the tranche's index lag.
#include <gtest/gtest.h>

#include "analytics/stats/dm_index.h"
#include "analytics/stats_fixture.h"
#include "support/taking_trap.h"

namespace {

// Checks three look-ups against hand-worked values, each on a StatsDeal in which a test sets just
// the fields that matter to it. The floor test varies the block's current stage and its cap/floor
// schedule, and the forecast test hangs local arrays on the handle. The lag test turns one fixed
// block into a floater.
TEST(DmIndexFloor, CouponLimitsOverMultiplierAndMargin) {
  struct Case {
    int8_t floats;
    // The coupon is a times the index plus b, so with a negative a the coupon's cap bounds the
    // index from below: (8 - 12) / -2 = 2.
    double a, b, floor, cap, index_floor;
    int32_t n_capflr;
    double capflr_cap;
    double expect;
    const char *why;
  } cases[] = {
      {1, 2.0, 0.5, 4.5, 9999.0, 0.0, 0, 0.0, 2.0, "floater floor: (4.5 - 0.5) / 2"},
      {1, -1.0, 10.0, -9999.0, 10.0, 0.0, 0, 0.0, 1e-20, "inverse cap giving exactly 0"},
      {1, 1.0, 0.5, -9999.0, 9999.0, 0.0, 0, 0.0, 0.0, "floor -9999 is no limit"},
      {1, 1.0, 0.5, 3.0, 9999.0, 1.25, 0, 0.0, 1.25, "the explicit index floor wins"},
      {0, 2.0, 0.5, 4.5, 9999.0, 0.0, 0, 0.0, 0.0, "a fixed block"},
      {1, -2.0, 12.0, -9999.0, 9999.0, 0.0, 1, 8.0, 2.0, "inverse: the one schedule cap"},
      {1, -2.0, 12.0, -9999.0, 9999.0, 0.0, 2, 8.0, 0.0, "two schedule entries: none"},
      {1, 0.0, 12.0, 3.0, 9.0, 0.0, 0, 0.0, 0.0, "multiplier 0: none"},
      {1, 1.0, 2.0, 9999999.0, 9999.0, 0.0, 0, 0.0, 0.0, "a limit of 9999999 is none"},
  };
  for (const Case &c : cases) {
    StatsDeal d;
    stage &s = *d.blk->blk_cur_stage;
    d.blk->blk_float = c.floats;
    s.stage_multiplier = c.a;
    s.stage_margin.value = c.b;
    s.stage_floor.value = c.floor;
    s.stage_ceiling.value = c.cap;
    s.stage_index_floor = c.index_floor;
    capflr_entry entry;
    entry.capflr_cap = c.capflr_cap;
    capflr_entry two[2] = {entry, entry};
    d.blk->blk_capflr = c.n_capflr ? two : nullptr;
    d.blk->blk_n_capflr = c.n_capflr;
    // The comparison allows only a few units in the last place, so 1e-20 stays distinct from the
    // 0.0 that means no floor.
    EXPECT_DOUBLE_EQ(cm_index_floor_for_dm(&d.deal, d.blk), c.expect) << c.why;
    // The entries are destroyed before the deal, which was declared earlier, so the block must let
    // go of them first.
    d.blk->blk_capflr = nullptr;
    d.blk->blk_n_capflr = 0;
  }
}

TEST(DmIndexForecast, MonthOfTheDateClampedToTheForecast) {
  StatsDeal d;
  double rates[10];
  for (int k = 0; k < 10; ++k) rates[k] = 1.0 + k;
  // Only entry 1 is dated, so later entries are found by counting months from January 2024: April
  // is 3 + 1 = 4.
  long dates[10] = {0, 20240115};
  OCMO_INDEX_FCAST f{};
  f.inf_vindex_rates = rates;
  f.inf_vindex_dates = dates;
  f.inf_nindex_rates = 10;
  d.handle.ocmo_index_fcastp = &f;
  struct Case {
    int32_t date;
    // November 2025 would be entry 23 and is held at 9, the last; months before January 2024 give
    // entry 0.
    int32_t entry;
  } cases[] = {{20240420, 4}, {20240101, 1}, {20231231, 0}, {20230115, 0},
               {20240915, 9}, {20251115, 9}};
  for (const Case &c : cases)
    EXPECT_EQ(cm_get_DM_index_from_fcastp(&d.deal, c.date), rates[c.entry]) << c.date;
  d.handle.ocmo_index_fcastp = nullptr;
}

// A fixed tranche has no lag; a floater has its block's lag as reported (a declared lag of 3
// months is 2 less the deal's index offset).
TEST(DmIndexLag, FloatingBlockGivesTheLag) {
  StatsDeal d;
  EXPECT_EQ(cm_calc_index_lag_for_dm(&d.deal, nullptr), 0);
  EXPECT_EQ(cm_calc_index_lag_for_dm(&d.deal, d.tr), 0);
  d.blk->blk_float = 1;
  d.blk->blk_index_lag = 3;
  // An offset of 1 gives 2, an offset of 0 gives 1.
  EXPECT_EQ(cm_calc_index_lag_for_dm(&d.deal, d.tr),
            2 - (1 - d.deal.clock.dci.dci_idx_deal_offset));
}

} // namespace
