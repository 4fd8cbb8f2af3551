// Block coupons: the raw coupon of a stage (fixed, given, index times multiplier plus margin
// with the index cap and floor, a later stage), the stage's ceiling and floor under every cap
// switch, the dated cap/floor schedule with its periodic cap and limits relative to the previous
// coupon, the known coupon at a date, the coupon of the current period on its reset grid, and
// the coupon-cap shortfall.
#include "payment/interest/block_coupons.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/record/deal_alloc.h"
#include "deal/runstate/cashflow_types.h"
#include "payment/interest/coupon_fixture.h"
#include "support/taking_trap.h"

namespace {

// The block's index 0 reads 4.0 (its INITIAL INDEX value in a deal whose index history has not
// started).
struct FloaterDeal : CouponDeal {
  FloaterDeal() { initial(0, 4.0); }
  double raw() {
    double v = -1.0;
    const std::string m = run([&] { v = cm_get_coupon_val(&deal, &b, 0); });
    EXPECT_EQ(m, "");
    return v;
  }
  // Adds a dated cap/floor schedule entry.
  capflr_entry &add_capflr(int32_t date, double floor, double cap, double periodic) {
    capflr_entry *grown = cmo_alloc_vector<capflr_entry>(&deal, b.blk_n_capflr + 1);
    for (int32_t k = 0; k < b.blk_n_capflr; ++k) grown[k] = b.blk_capflr[k];
    cmo_release(&deal, b.blk_capflr);
    b.blk_capflr = grown;
    capflr_entry &e = b.blk_capflr[b.blk_n_capflr++];
    e.capflr_date = date;
    e.capflr_floor = floor;
    e.capflr_cap = cap;
    e.capflr_reset = periodic;
    return e;
  }
};

TEST(BlockCoupons, RawCouponOfTheStage) {
  struct Case {
    int32_t index;      // -1: none
    double multiplier, margin, index_cap, index_floor;
    double expect;
    const char *reason;
  } cases[] = {
      {0, 1.0, 0.5, 0.0, 0.0, 4.5, "index 4.0 plus margin 0.5"},
      {0, 1.0, 0.5, 3.0, 0.0, 3.5, "an index cap of 3.0 yields 3.5"},
      {0, 1.0, 0.5, 0.0, 5.0, 5.5, "an index floor of 5.0 yields 5.5"},
      {0, 2.0, -1.0, 0.0, 0.0, 7.0, "multiplier 2 and a negative margin"},
      {CMO_INDEX_DUMMY, 1.0, 0.75, 0.0, 0.0, 0.75, "the DUMMY index reads 0: the margin alone"},
      {-1, 1.0, 0.5, 0.0, 0.0, 6.125, "no index: the coupon given"},
  };
  for (const Case &c : cases) {
    FloaterDeal d;
    d.b.blk_origcpn = 6.125;
    stage &s = d.index_stage(c.index, c.multiplier, c.margin);
    s.stage_index_ceiling = c.index_cap;
    s.stage_index_floor = c.index_floor;
    EXPECT_DOUBLE_EQ(d.raw(), c.expect) << c.reason;
  }
}

TEST(BlockCoupons, FixedStageAndTheStageInForce) {
  FloaterDeal d;
  d.index_stage(0, 1.0, 0.5);
  stagep later = cmo_alloc_record<stage>(&d.deal);
  later->stage_start_date = 20240301;
  later->stage_date = 20240301;
  later->stage_fixed_cpn = 1;
  later->stage_fix_rate = 9.0;
  d.b.blk_base_stage.stage_next = later;
  d.deal.curdate = 20240225;
  EXPECT_DOUBLE_EQ(d.raw(), 4.5) << "before its month the base stage is in force";
  d.deal.curdate = 20240325;
  EXPECT_DOUBLE_EQ(d.raw(), 9.0) << "the later stage's fixed rate";
  EXPECT_EQ(d.b.blk_cur_stage, &d.b.blk_base_stage) << "the current stage is put back";
}

TEST(BlockCoupons, MarginFromABadSchedule) {
  FloaterDeal d;
  d.index_stage(0, 1.0, CMO_SCHEDULE_CODE + 3);
  const std::string m = d.run([&] { cm_get_coupon_val(&d.deal, &d.b, 0); });
  EXPECT_NE(m.find("Bad schedule # 3."), std::string::npos) << m;
}

TEST(BlockCoupons, StageCeilingAndFloor) {
  struct Case {
    double coupon, ceiling, floor;
    int32_t cap_switch, known;
    double expect;
    bool capped, floored;
    const char *reason;
  } cases[] = {
      {8, 6, 7, CMO_CAPFLRS_APPLY, 0, 7, true, true, "the floor is applied after the cap and wins"},
      {8, 6, CMO_NO_FLOOR, CMO_CAPFLRS_APPLY, 0, 6, true, false, "the ceiling caps"},
      {3, CMO_NO_CEILING, 4, CMO_CAPFLRS_APPLY, 0, 4, false, true, "the floor floors"},
      {5, 6, 4, CMO_CAPFLRS_APPLY, 0, 5, false, false, "inside both limits"},
      {8, 6, 4, CMO_CAPFLRS_IGNORE_CAPS, 0, 8, false, false, "switch 2: only floors apply"},
      {3, 6, 4, CMO_CAPFLRS_IGNORE_CAPS, 0, 4, false, true, "switch 2 keeps the floor"},
      {8, 6, 4, CMO_CAPFLRS_IGNORE_FLOORS, 0, 6, true, false, "switch 3: only caps apply"},
      {3, 6, 4, CMO_CAPFLRS_IGNORE_FLOORS, 0, 3, false, false, "switch 3 drops the floor"},
      {8, 6, 4, CMO_CAPFLRS_IGNORE_ALL, 0, 8, false, false, "switch 1 ignores both"},
      {8, 6, 4, CMO_CAPFLRS_IGNORE_ALL, 1, 6, true, false, "known coupons apply all limits"},
  };
  for (const Case &c : cases) {
    FloaterDeal d;
    stage &s = d.index_stage(0, 1.0, 0.0);
    s.stage_ceiling.value = c.ceiling;
    s.stage_floor.value = c.floor;
    d.handle.ocmo_ignore_capflrs = c.cap_switch;
    cmo_cap_marks marks;
    double v = 0.0;
    EXPECT_EQ(d.run([&] { v = proceed_caps_marked(&d.deal, &d.b, 0.0, c.coupon, c.known, &marks); }),
              "");
    EXPECT_DOUBLE_EQ(v, c.expect) << c.reason;
    EXPECT_EQ(marks.b_capped != 0, c.capped) << c.reason;
    EXPECT_EQ(marks.b_floored != 0, c.floored) << c.reason;
  }
  FloaterDeal fixed;
  fixed.b.blk_float = 0;
  fixed.index_stage(0, 1.0, 0.0).stage_ceiling.value = 6;
  EXPECT_DOUBLE_EQ(proceed_caps(&fixed.deal, &fixed.b, 0.0, 8.0, 0), 8.0)
      << "a fixed-rate block keeps its coupon";
}

TEST(BlockCoupons, DatedScheduleLimits) {
  struct Case {
    double coupon;
    double prev_cap_step; // 0: plain cap 9999; else a PREV cap over the reset coupon 5.0
    double expect;
    const char *reason;
  } cases[] = {
      {7.2, 0, 6.0, "a periodic cap of 1 over the previous 5 takes 7.2 to 6.0"},
      {3.5, 0, 4.0, "and 3.5 up to 4.0"},
      {5.4, 0, 5.4, "a change within the periodic cap stands"},
      {5.9, 0.5, 5.25, "a PREV cap 5.0 + 0.5 lowered to its bound 5.25"},
  };
  for (const Case &c : cases) {
    FloaterDeal d;
    d.b.blk_prev_cpn = 5.0;
    d.add_capflr(20240101, CMO_NO_FLOOR, 9999, 0);
    capflr_entry &e = d.add_capflr(20240301, CMO_NO_FLOOR, c.prev_cap_step ? 5.25 : 9999, 1.0);
    if (c.prev_cap_step) {
      e.capflr_cap_prev = 1;
      e.capflr_cap_step = c.prev_cap_step;
    }
    d.add_capflr(20240601, CMO_NO_FLOOR, 9999, 0);
    EXPECT_DOUBLE_EQ(proceed_caps(&d.deal, &d.b, 5.0, c.coupon, 0), c.expect) << c.reason;
  }
  FloaterDeal d;
  d.add_capflr(20240101, 0, 9999, 0);
  d.add_capflr(20240301, 0, 9999, 1.0);
  int32_t periodic = -1;
  EXPECT_EQ(get_capper(&d.b, 20231231, &periodic), 0);
  EXPECT_EQ(periodic, 0) << "no entry walked";
  EXPECT_EQ(get_capper(&d.b, 20240201, &periodic), 0);
  EXPECT_EQ(periodic, 0);
  EXPECT_EQ(get_capper(&d.b, 20240325, &periodic), 1);
  EXPECT_EQ(periodic, 1) << "the walked entry has a periodic cap";
}

TEST(BlockCoupons, KnownCouponAtADate) {
  struct Case {
    int8_t floats;
    uint8_t open_mode;
    int32_t date;
    double expect;
    const char *reason;
  } cases[] = {
      {0, 1, 20240425, 6.125, "a fixed-rate block: the coupon given"},
      {1, 1, 20240125, 4.375, "the first pay date with a given first coupon"},
      {1, 0, 20240425, 6.125, "a new-deal open: the coupon given"},
      {1, 1, 20240425, 4.25, "otherwise the capped coupon at the date: 4.5 under ceiling 4.25"},
  };
  for (const Case &c : cases) {
    FloaterDeal d;
    d.b.blk_float = c.floats;
    d.deal.open_mode = c.open_mode;
    d.b.blk_origcpn = 6.125;
    d.b.blk_first_coupon = 4.375;
    d.index_stage(0, 1.0, 0.5).stage_ceiling.value = 4.25;
    double v = 0.0;
    EXPECT_EQ(d.run([&] { v = cm_get_block_known_coupon(&d.deal, &d.b, c.date); }), "");
    EXPECT_DOUBLE_EQ(v, c.expect) << c.reason;
    EXPECT_EQ(d.deal.curdate, 20240325) << "the clock is put back";
  }
}

TEST(BlockCoupons, CouponOfThePeriodOnItsResetGrid) {
  // First pay period 1, resets every 3 periods from period 1 + 3: periods 4, 7, 10, ...
  struct Case {
    int32_t period;
    int32_t force;
    int32_t terminate_per;
    double expect;
    const char *reason;
  } cases[] = {
      {1, 0, 0, 4.375, "the first pay period keeps its given first coupon"},
      {5, 0, 0, 3.0, "between resets the coupon of the period stands"},
      {7, 0, 0, 4.5, "a reset period recomputes it"},
      {5, 1, 0, 4.5, "force recomputes it"},
      {5, 0, 5, 4.5, "the termination period resets too"},
  };
  for (const Case &c : cases) {
    FloaterDeal d;
    d.index_stage(0, 1.0, 0.5);
    d.b.blk_reset_freq = 3;
    d.b.blk_curcpn = 3.0;
    d.b.blk_first_coupon = 4.375;
    d.deal.curper = c.period;
    d.deal.curdate = cm_curper_to_deal_paydate(&d.deal, c.period);
    d.deal.clock.terminate_per = c.terminate_per;
    double v = 0.0;
    EXPECT_EQ(d.run([&] { v = cmo_get_block_coupon(&d.deal, &d.b, c.force); }), "");
    EXPECT_DOUBLE_EQ(v, c.expect) << c.reason;
  }
}

TEST(BlockCoupons, CouponCapShortfall) {
  struct Case {
    double interest;
    uint8_t paid_down;
    int32_t ignore_bits;
    double expect, expect_new;
    const char *reason;
  } cases[] = {
      {0.004, 0, 0, 0.0, 0.0, "a shortfall of 0.004 is recorded as 0"},
      {0.006, 0, 0, 0.006, 0.006, "above 0.005 it stands"},
      {12.5, 1, 0, 0.0, 0.0, "a paid-down block has none"},
      {12.5, 0, 0x80, 12.5, 0.0, "ignored accumulation: nothing new to carry"},
  };
  for (const Case &c : cases) {
    FloaterDeal d;
    cmo_altu_settings altu;
    altu.altu_ignore_block_accum_shortfalls = c.ignore_bits;
    d.deal.altu = &altu;
    d.b.blk_period_int = c.interest; // no COUPONCAP amount: the cap allows nothing
    d.b.blk_paid_down = c.paid_down;
    cm_calc_block_shortfall_couponcap(&d.deal, &d.b);
    EXPECT_DOUBLE_EQ(d.b.blk_cpncap_short, c.expect) << c.reason;
    EXPECT_DOUBLE_EQ(d.b.blk_cur_shortfall[CMO_SHORTFALL_COUPONCAP], c.expect_new) << c.reason;
    d.deal.altu = nullptr;
  }
}

} // namespace
