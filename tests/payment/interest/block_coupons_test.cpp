// Block coupons: the raw coupon of a stage (fixed, given, index times multiplier plus margin
// with the index cap and floor, a later stage), the stage's ceiling and floor under every cap
// switch, the dated cap/floor schedule with its periodic cap and limits relative to the previous
// coupon, the known coupon at a date, the coupon of the current period on its reset grid,
// the coupon-cap shortfall, and the dependence mark left by a coupon formula that reads a
// dynamic define variable.
#include "payment/interest/block_coupons.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "deal/items/definevar.h"
#include "deal/items/symvar_table.h"
#include "deal/record/deal_alloc.h"
#include "expr/expr_messages.h"
#include "expr/parseval.h"
#include "deal/runstate/cashflow_types.h"
#include "parser/front/expr_prepare.h"
#include "parser/front/front_fixture.h"
#include "payment/interest/coupon_fixture.h"
#include "support/taking_trap.h"

namespace {

// A formula worth `text`, owned by the record it is given to.
exprp formula(const char *text) {
  // The parser writes its message and stop position into these two locals, which are gone on
  // return, so a caller sees nothing but the returned expression. Tests using it judge the text by
  // the value it evaluates to.
  char msg[EXPR_MSG_MAX + 1];
  int32_t pos = 0;
  return pars_expr_full(text, nullptr, nullptr, msg, &pos, text, nullptr, nullptr);
}

// The block's index 0 reads 4.0 (its INITIAL INDEX value in a deal whose index history has not
// started).
struct FloaterDeal : CouponDeal {
  FloaterDeal() { initial(0, 4.0); }
  // Starts from -1.0, a value none of the expected coupons has, so a call that ended before
  // assigning cannot pass for a result. An empty message from `run` means that no error was
  // raised; a test that wants an error must call `cm_get_coupon_val` through `run` itself. The
  // last argument 0 switches off the tracking of dynamic values.
  double raw() {
    double v = -1.0;
    const std::string m = run([&] { v = cm_get_coupon_val(&deal, &b, 0); });
    EXPECT_EQ(m, "");
    return v;
  }
  // Moves the deal to the period and its pay date.
  void at(int32_t period) {
    // Period and date have to move together: the reset grid is asked by period, while stages and
    // schedule entries are chosen by date. The date is derived from the new period, so a test
    // calling this gives one number and the two cannot disagree.
    deal.curper = period;
    deal.curdate = cm_curper_to_deal_paydate(&deal, period);
  }
  // Adds a dated cap/floor schedule entry.
  capflr_entry &add_capflr(int32_t date, double floor, double cap, double periodic) {
    // Grows the array by one: copy the old entries, release the old array, append. Nothing is
    // sorted, so callers add entries in ascending date order. The reference returned points into
    // the new array and is dead after the next call, which releases that array; finish with an
    // entry before adding another.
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
  // The given coupon 6.125 is set in each row, so a row with an index that fell back to it would
  // be noticed. The index limits work on the index before the margin: with a cap of 3.0 the result
  // is min(4.0, 3.0) + 0.5 = 3.5, where capping the finished coupon 4.5 would give 3.0. A limit of
  // 0.0 stands for no limit, as the first row's 4.5 shows.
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
  // The later stage starts on 1 March. The deal date 20240225 falls before it and 20240325 after
  // it, so moving `curdate` alone changes which stage is used; the period is left as it is.
  later->stage_start_date = 20240301;
  later->stage_date = 20240301;
  later->stage_fixed_cpn = 1;
  later->stage_fix_rate = 9.0;
  d.b.blk_base_stage.stage_next = later;
  d.deal.curdate = 20240225;
  EXPECT_DOUBLE_EQ(d.raw(), 4.5) << "before its month the base stage is in force";
  d.deal.curdate = 20240325;
  EXPECT_DOUBLE_EQ(d.raw(), 9.0) << "the later stage's fixed rate";
  // The stage in force is looked up for one evaluation. The block's current-stage pointer must
  // still name the base stage afterwards, although the 9.0 came from the later one.
  EXPECT_EQ(d.b.blk_cur_stage, &d.b.blk_base_stage) << "the current stage is put back";
}

TEST(BlockCoupons, MarginFromABadSchedule) {
  FloaterDeal d;
  // A margin at or above the schedule code stands for a schedule number: code + 3 asks for
  // schedule 3, which this deal does not have. The evaluation has to stop with a message instead
  // of using the huge number as a margin.
  d.index_stage(0, 1.0, CMO_SCHEDULE_CODE + 3);
  // Goes through `run` directly because `raw` expects an empty message.
  const std::string m = d.run([&] { cm_get_coupon_val(&d.deal, &d.b, 0); });
  EXPECT_NE(m.find("Bad schedule # 3."), std::string::npos) << m;
}

TEST(BlockCoupons, StageCeilingAndFloor) {
  struct Case {
    // `known` is the last argument of `proceed_caps`: when it is 1 the handle's cap switch has no
    // say. The last two rows differ in nothing else, and 8 stays 8 in one and becomes 6 in the
    // other.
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
  // In the first row 8 is cut to the ceiling 6, then raised to the floor 7, so both marks are set
  // although the final coupon is the floor. A new deal for each row matters because the marks are
  // added to and not cleared by a call.
  for (const Case &c : cases) {
    FloaterDeal d;
    stage &s = d.index_stage(0, 1.0, 0.0);
    s.stage_ceiling.value = c.ceiling;
    s.stage_floor.value = c.floor;
    d.handle.ocmo_ignore_capflrs = c.cap_switch;
    double v = 0.0;
    EXPECT_EQ(d.run([&] { v = proceed_caps(&d.deal, &d.b, 0.0, c.coupon, c.known); }), "");
    EXPECT_DOUBLE_EQ(v, c.expect) << c.reason;
    EXPECT_EQ(d.b.b_capped != 0, c.capped) << c.reason;
    EXPECT_EQ(d.b.b_floored != 0, c.floored) << c.reason;
  }
  // The ceiling of 6 is present and would cut 8.0, so the unchanged result comes from `blk_float`
  // being 0 and not from a missing limit.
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
  // The deal date is 20240325, so the March entry is the one in force, between a January entry
  // already replaced and a June entry not yet begun. Its periodic cap of 1.0 around the previous
  // coupon 5.0 allows 4.0 to 6.0: 7.2 becomes 6.0, 3.5 becomes 4.0, and 5.4 stands.
  for (const Case &c : cases) {
    FloaterDeal d;
    d.b.blk_prev_cpn = 5.0;
    d.add_capflr(20240101, CMO_NO_FLOOR, 9999, 0);
    // For a PREV cap, `capflr_cap` is the bound on the computed limit: 5.0 + 0.5 = 5.5 is lowered
    // to 5.25, which then cuts 5.9. The periodic cap alone would allow 6.0, so this row can get
    // 5.25 from the PREV cap only.
    capflr_entry &e = d.add_capflr(20240301, CMO_NO_FLOOR, c.prev_cap_step ? 5.25 : 9999, 1.0);
    // The PREV fields must be written before the June entry is added, since that call releases the
    // array `e` refers to.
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
  // Starts at -1 so that the first lookup has to write the 0 itself. The returned index is 0 both
  // for a date before the first entry and for one on which the first entry is in force; the index
  // alone does not tell the two apart.
  int32_t periodic = -1;
  EXPECT_EQ(get_capper(&d.b, 20231231, &periodic), 0);
  EXPECT_EQ(periodic, 0) << "no entry walked";
  EXPECT_EQ(get_capper(&d.b, 20240201, &periodic), 0);
  EXPECT_EQ(periodic, 0);
  EXPECT_EQ(get_capper(&d.b, 20240325, &periodic), 1);
  EXPECT_EQ(periodic, 1) << "the walked entry has a periodic cap";
}

TEST(BlockCoupons, KnownCouponAtADate) {
  // Each source of a coupon has its own number: 6.125 is the coupon given, 4.375 the first coupon,
  // and 4.25 the computed 4.0 + 0.5 = 4.5 under the ceiling. The result therefore shows which
  // branch was taken.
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
    d.b.blk_init_cpn = 4.375;
    d.index_stage(0, 1.0, 0.5).stage_ceiling.value = 4.25;
    double v = 0.0;
    EXPECT_EQ(d.run([&] { v = cm_get_block_known_coupon(&d.deal, &d.b, c.date); }), "");
    EXPECT_DOUBLE_EQ(v, c.expect) << c.reason;
    // The coupon is asked for a date other than the deal's own, so the function may move the clock
    // while it evaluates; the caller must find it where it was.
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
  // Again the number names the path: 3.0 is the coupon already standing, 4.375 the given first
  // coupon, 4.5 a fresh 4.0 + 0.5. Period 5 lies between the resets 4 and 7, so in its rows a
  // recomputation can come only from `force` or from the termination period.
  for (const Case &c : cases) {
    FloaterDeal d;
    d.index_stage(0, 1.0, 0.5);
    d.b.blk_reset_freq = 3;
    d.b.blk_curcpn = 3.0;
    d.b.blk_init_cpn = 4.375;
    // The block is moved to the period before the call because `cmo_get_block_coupon` takes no
    // period argument and works on the deal's current one.
    d.at(c.period);
    d.deal.clock.terminate_per = c.terminate_per;
    double v = 0.0;
    EXPECT_EQ(d.run([&] { v = cmo_get_block_coupon(&d.deal, &d.b, c.force); }), "");
    EXPECT_DOUBLE_EQ(v, c.expect) << c.reason;
  }
}

TEST(BlockCoupons, IntpayWhenResetsOutsideTheCurrentPeriod) {
  // Resets every 3 periods from period 4; the clock stands in period 3. The INTPAY_WHEN
  // condition resets the coupon in whatever period it holds, also in periods the known-coupon
  // walk and the rate-reset set-up ask about ahead of or behind the clock.
  struct Case {
    const char *when; // NULL: no INTPAY_WHEN
    int32_t period;
    int32_t expect;
    const char *reason;
  } cases[] = {
      {nullptr, 5, 0, "off the grid without a condition"},
      {"1", 5, 1, "a condition holding in a later period resets it"},
      {"1", 2, 1, "and in an earlier one"},
      {"1", 3, 1, "and in the current one"},
      {"0", 5, 0, "a condition that fails leaves the grid"},
      {"0.00001", 5, 0, "a condition of 1e-5 does not hold"},
      {"0", 7, 1, "a grid period resets whatever the condition"},
  };
  for (const Case &c : cases) {
    // The grid is 4, 7, 10 and so on, so periods 2, 3 and 5 are off it and reset only through the
    // condition. Period 7 is on the grid and resets even though its condition is 0: the two rules
    // are joined by "or".
    FloaterDeal d;
    d.b.blk_reset_freq = 3;
    d.b.blk_intpay_when_expr = c.when ? formula(c.when) : nullptr;
    int32_t v = -1;
    EXPECT_EQ(d.run([&] { v = cm_is_block_reset_per(&d.deal, &d.b, c.period); }), "");
    EXPECT_EQ(v, c.expect) << c.reason;
    // The period asked about may differ from the clock's period 3. Whatever the function moves to
    // evaluate the condition there, the deal must be back in period 3 for the code that runs next.
    EXPECT_EQ(d.deal.curper, 3) << "the clock is put back: " << c.reason;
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
  // With no COUPONCAP formula on the block the allowed interest is 0, so the shortfall is the
  // whole period interest. Two results are kept apart: `blk_cpncap_short` is the period's
  // shortfall and `blk_cur_shortfall` is what is newly carried. With bit 0x80 set the first stays
  // 12.5 while the second becomes 0.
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
    // `altu` is declared after `d` and so is destroyed before it. Clearing the pointer keeps the
    // deal's destruction from meeting the address of a dead local.
    d.deal.altu = nullptr;
  }
}

TEST(BlockCoupons, ScheduleLimitsMarkTheBlock) {
  struct Case {
    double coupon;
    bool capped, floored;
    const char *reason;
  } cases[] = {
      {7.2, true, false, "the periodic cap over the previous 5 binds"},
      {3.5, false, true, "the periodic cap below the previous 5 floors"},
      {5.4, false, false, "a change within the periodic cap marks nothing"},
  };
  // The same limits as in the dated-schedule test, seen through the marks: 7.2 is cut to 5.0 + 1.0
  // and counts as capped, while 3.5 is raised to 5.0 - 1.0 and counts as floored, although both
  // come from the one periodic cap.
  for (const Case &c : cases) {
    FloaterDeal d;
    d.add_capflr(20240101, CMO_NO_FLOOR, 9999, 0);
    d.add_capflr(20240301, CMO_NO_FLOOR, 9999, 1.0);
    proceed_caps(&d.deal, &d.b, 5.0, c.coupon, 0);
    EXPECT_EQ(d.b.b_capped != 0, c.capped) << c.reason;
    EXPECT_EQ(d.b.b_floored != 0, c.floored) << c.reason;
  }
  FloaterDeal d;
  // No limit binds on 5.0 here, so the call has no reason to set the mark and must not clear it
  // either. Code that needs the marks of one evaluation has to reset them beforehand.
  d.b.b_capped = 1;
  d.index_stage(0, 1.0, 0.0);
  proceed_caps(&d.deal, &d.b, 0.0, 5.0, 0);
  EXPECT_EQ(d.b.b_capped, 1) << "a mark set earlier stays";
}

TEST(BlockCoupons, CouponFormulaAndTheReportedCoupon) {
  // Before the run's first period, with the deal at an update, a coupon reported for the need
  // date's month stands in for the formula.
  struct Case {
    int32_t collatper;
    uint8_t at_update;
    double reported;
    int32_t reported_idx_date;
    int32_t idx_curper; // -999: the need date itself
    double expect;
    const char *reason;
  } cases[] = {
      {0, 1, 5.5, 20240301, CMO_IDX_CURPER_DERIVE, 5.5, "the need date's month was reported"},
      {0, 1, 5.5, 20240201, CMO_IDX_CURPER_DERIVE, 7.5, "another month: the formula"},
      {1, 1, 5.5, 20240301, CMO_IDX_CURPER_DERIVE, 7.5, "inside the run: the formula"},
      {0, 0, 5.5, 20240301, CMO_IDX_CURPER_DERIVE, 7.5, "no update: the formula"},
      {0, 1, 0.0, 20240301, CMO_IDX_CURPER_DERIVE, 7.5, "nothing reported: the formula"},
      {0, 1, 5.5, 20240401, 4, 5.5, "the pay date 20240425 of the index period 4"},
  };
  // The formula gives 2.5 * 3 = 7.5 and the reported coupon is 5.5. The first row meets all
  // conditions; each of the next four breaks one of them and falls back to 7.5. The months are
  // compared, not the days: a need date of 20240315 matches a report dated 20240301.
  for (const Case &c : cases) {
    FloaterDeal d;
    d.b.blk_base_stage.stage_formula = formula("2.5 * 3");
    d.deal.clock.collatper = c.collatper;
    d.deal.clock.has_cdu_files = c.at_update;
    d.deal.clock.idx_need_date = 20240315;
    // An index period takes the place of the need date: period 4 pays on 20240425, so the April
    // report matches although `idx_need_date` lies in March.
    d.deal.clock.idx_curper = c.idx_curper;
    d.b.blk_cdu_coupon = c.reported;
    d.b.blk_cdu_idx_date = c.reported_idx_date;
    EXPECT_DOUBLE_EQ(d.raw(), c.expect) << c.reason;
  }
}

// Evaluating a formula changes state on the block and the deal for its duration. The values set
// here differ from the plain defaults where they can, so that a restore that merely wrote zero
// would be seen.
TEST(BlockCoupons, FormulaEvaluationPutsTheDealBack) {
  FloaterDeal d;
  d.b.blk_base_stage.stage_formula = formula("7.5");
  d.b.blk_delay = 14;
  d.b.b_int_per = 2;
  // The dynamic-value flag is raised before the call. The constant 7.5 reads nothing dynamic, so
  // the flag must survive and yet not be mistaken for a dependence of this formula: `b_coupon_dep`
  // stays 0 even with tracking on.
  d.deal.items.dyn_value_flag = 1;
  const char *subseries = "IAC";
  d.deal.blocks.cmo_idx_subseries = subseries;
  double v = 0.0;
  EXPECT_EQ(d.run([&] { v = cm_get_coupon_val(&d.deal, &d.b, 1); }), "");
  EXPECT_DOUBLE_EQ(v, 7.5);
  EXPECT_EQ(d.b.b_int_per, 2) << "the earnings period is put back";
  EXPECT_EQ(d.deal.items.in_coupon_formula, 0);
  EXPECT_EQ(d.deal.items.dyn_value_flag, 1) << "a formula that read no dynamic value";
  EXPECT_EQ(d.b.b_coupon_dep, 0);
  EXPECT_EQ(d.deal.blocks.cmo_idx_subseries, subseries);
  EXPECT_EQ(d.deal.items.cmo_pars_blkp, nullptr);
}

// A block of balance 1,000 accruing 30 days (30/360) from 20240225 to 20240325 with a COUPONCAP
// formula. 20240225 is a Sunday and 20240325 a Monday.
struct CapDeal : FloaterDeal {
  // `amount` chooses how the formula is read: 0 makes it a rate in percent, 1 an amount of
  // interest. The coupon 6.0 is unlike the caps used, so a cap rate left behind in `blk_curcpn`
  // would be noticed.
  explicit CapDeal(const char *cap, uint8_t amount = 0) {
    b.blk_cpncap_expr = formula(cap);
    b.blk_cpncap_amount = amount;
    b.blk_cpncap_busday = 0;
    b.b_ndays_accrue = 30;
    b.blk_curcpn = 6.0;
  }
  void cap_daycount(uint8_t method) {
    b.blk_cpncap_daycount = std::make_unique<daycount>();
    b.blk_cpncap_daycount->method = method;
  }
  double couponcap() {
    double v = 0.0;
    EXPECT_EQ(run([&] { v = cm_calc_block_couponcap(&deal, &b); }), "");
    return v;
  }
};

TEST(BlockCoupons, InterestAtACouponCap) {
  // Interest = 1,000 x cap x 0.01 x d2 / D2; the restated cap = cap x (360 / 30) x (d2 / D2).
  // Day counts as the 2006 ISDA Definitions, Section 4.16, define them: 30/360 counts 30 days
  // from 25 February to 25 March over 360; Actual/360 and Actual/365 (Fixed) count the 29 actual
  // days of that span in 2024 (a leap year) over 360 and 365.
  struct Case {
    const char *cap;
    uint8_t daycount;
    int8_t busday; // the COUPONCAP's business-day method; the block's stage is FOLLOWING
    double interest, restated;
    const char *reason;
  } cases[] = {
      {"3.0", DC_30360, BD_NONE, 2.5, 3.0, "30/360: 30 days of 360"},
      {"3.0", DC_ACTUAL360, BD_NONE, 1000 * 0.03 * 29 / 360.0, 3.0 * 12 * 29 / 360.0,
       "Actual/360: 29 days in February 2024, the Sunday start unadjusted"},
      {"3.0", DC_ACTUAL365, BD_NONE, 1000 * 0.03 * 29 / 365.0, 3.0 * 12 * 29 / 365.0,
       "Actual/365: 29 days of 365"},
      {"3.0", DC_ACTUAL360, BD_FOLLOWING, 1000 * 0.03 * 28 / 360.0, 3.0 * 12 * 28 / 360.0,
       "with a business-day method the block's FOLLOWING moves the start to Monday 20240226"},
      {"0 - 1.0", DC_30360, BD_NONE, -1000 * 0.01 * 30 / 360.0, 0.0,
       "a negative cap earns negative interest; its restated coupon is 0"},
  };
  // For Actual/360 the cap 3.0 earns 1,000 x 0.03 x 29 / 360 = 2.4167, and the restated coupon is
  // 3.0 x 12 x 29 / 360 = 2.9: the rate that would earn the same over 30/360 days. Moving the
  // start to Monday leaves 28 days and 2.8. A negative cap keeps its sign in the interest,
  // -0.8333, but its restated coupon stops at 0.
  for (const Case &c : cases) {
    CapDeal d(c.cap);
    d.cap_daycount(c.daycount);
    d.b.blk_cpncap_busday = c.busday;
    // The stage is FOLLOWING in each row, including those with BD_NONE. The 29 days expected there
    // show that the stage's convention is applied only when the COUPONCAP has a business-day
    // method of its own.
    d.b.blk_base_stage.stage_busday = std::make_unique<businessday>();
    d.b.blk_base_stage.stage_busday->convention = BD_FOLLOWING;
    // A plain pointer to the object the stage owns. If the calculation replaced that object, this
    // pointer would dangle, hence the comparison of the two after the call.
    d.b.blk_cur_busday = d.b.blk_base_stage.stage_busday.get();
    EXPECT_NEAR(d.couponcap(), c.interest, 1e-12) << c.reason;
    EXPECT_NEAR(d.b.b_cap_coupon, c.restated, 1e-12) << c.reason;
    EXPECT_DOUBLE_EQ(d.b.blk_curcpn, 6.0) << "the accrual coupon is put back: " << c.reason;
    // The stage had neither formula nor day count before the call. The cap is worked out through
    // the stage's fields, so anything left there would turn the next ordinary coupon into the cap.
    EXPECT_EQ(d.b.blk_base_stage.stage_formula, nullptr) << c.reason;
    EXPECT_EQ(d.b.blk_base_stage.stage_daycount, nullptr) << c.reason;
    // The ASSERT ends the test on null before the next line reads through the pointer.
    ASSERT_NE(d.b.blk_cpncap_daycount, nullptr) << c.reason;
    EXPECT_EQ(d.b.blk_cpncap_daycount->method, c.daycount) << c.reason;
    ASSERT_NE(d.b.blk_base_stage.stage_busday, nullptr) << c.reason;
    EXPECT_EQ(d.b.blk_cur_busday, d.b.blk_base_stage.stage_busday.get()) << c.reason;
    EXPECT_EQ(d.b.b_ndays_accrue, 30) << c.reason;
  }
}

TEST(BlockCoupons, CouponCapRateKeepsTheStagesAndTheReportedCoupon) {
  // A dated stage from March fixes 9.0: with a business-day method the cap formula replaces the
  // coupon formula of that stage, whose fixed rate then still rules; without one the stages are
  // dropped and the base stage takes the cap formula.
  struct Case {
    int8_t busday;
    double interest;
    const char *reason;
  } cases[] = {
      {BD_NONE, 2.5, "stages dropped: the cap formula's 3.0"},
      {BD_FOLLOWING, 1000 * 0.09 * 30 / 360.0, "the stage in force is fixed at 9.0"},
  };
  // The stage's fixed 9.0 gives 1,000 x 0.09 x 30 / 360 = 7.5, against 2.5 for the cap formula's
  // 3.0. The reported coupon is set up for the month of the deal date; if it took the formula's
  // place, the first row would earn 3.33.
  for (const Case &c : cases) {
    CapDeal d("3.0");
    d.cap_daycount(DC_30360);
    d.b.blk_cpncap_busday = c.busday;
    d.b.blk_cdu_coupon = 4.0;
    d.b.blk_cdu_idx_date = 20240301;
    d.deal.clock.has_cdu_files = 1;
    stagep later = cmo_alloc_record<stage>(&d.deal);
    later->stage_start_date = 20240301;
    later->stage_date = 20240301;
    later->stage_fixed_cpn = 1;
    later->stage_fix_rate = 9.0;
    d.b.blk_base_stage.stage_next = later;
    EXPECT_NEAR(d.couponcap(), c.interest, 1e-12) << c.reason;
    // The dropped stages must be linked again and the later stage's borrowed formula removed, in
    // both rows. Losing the link would leave the block on its base stage for the rest of the run.
    EXPECT_EQ(d.b.blk_base_stage.stage_next, later) << c.reason;
    EXPECT_EQ(later->stage_formula, nullptr) << c.reason;
    EXPECT_DOUBLE_EQ(d.b.blk_cdu_coupon, 4.0) << c.reason;
    EXPECT_EQ(d.b.blk_calc_cpn, 0) << c.reason;
    EXPECT_EQ(d.b.blk_cur_stage, &d.b.blk_base_stage) << c.reason;
  }
}

TEST(BlockCoupons, CouponCapErrorPutsTheBlockBack) {
  CapDeal d("3.0");
  // Method 9 makes the day-count denominator fail, which happens after the block has been set up
  // for the cap. The checks that follow therefore cover the restoring on the error path, where the
  // normal end of the function is not reached.
  d.cap_daycount(9); // no such day count
  const std::string m = d.run([&] { cm_calc_block_couponcap(&d.deal, &d.b); });
  EXPECT_NE(m.find("CMO_DAYCOUNT_DENOM: bad daycount_method"), std::string::npos) << m;
  EXPECT_DOUBLE_EQ(d.b.blk_curcpn, 6.0);
  EXPECT_EQ(d.b.blk_base_stage.stage_formula, nullptr);
  EXPECT_EQ(d.b.blk_base_stage.stage_daycount, nullptr);
  ASSERT_NE(d.b.blk_cpncap_daycount, nullptr);
  EXPECT_EQ(d.b.blk_cpncap_daycount->method, 9);
  EXPECT_EQ(d.b.blk_calc_cpn, 0);
}

TEST(BlockCoupons, AmountCouponCap) {
  // The restated cap = amount x 100 / accruing balance x (360 / 30).
  struct Case {
    const char *amount;
    double accr_bal;
    int32_t days;
    double restated;
    const char *reason;
  } cases[] = {
      {"2.5", 1000, 30, 3.0, "2.5 on 1,000 over 30 of 360 days is 3 percent"},
      {"5", 2000, 30, 3.0, "twice the amount on twice the balance"},
      {"2.5", 0, 30, -1.0, "no accruing balance: nothing restated"},
      {"2.5", 1000, 0, -1.0, "no accrual days: nothing restated"},
  };
  // 2.5 x 100 / 1,000 x 12 = 3.0. Balance and days are both divisors, so with either at 0 the
  // restating is skipped and `b_cap_coupon` keeps the -1.0 set here. The returned cap is the
  // amount itself in all rows.
  for (const Case &c : cases) {
    CapDeal d(c.amount, 1);
    d.b.blk_accr_bal = c.accr_bal;
    d.b.b_ndays_accrue = c.days;
    d.b.b_cap_coupon = -1.0;
    EXPECT_NEAR(d.couponcap(), std::stod(c.amount), 1e-12) << c.reason;
    EXPECT_NEAR(d.b.b_cap_coupon, c.restated, 1e-12) << c.reason;
  }
}

TEST(BlockCoupons, CouponCapShortfallAgainstTheCap) {
  struct Case {
    const char *cap;
    uint8_t amount;
    double interest, expect;
    const char *reason;
  } cases[] = {
      {"2.5", 1, 3.0, 0.5, "interest 3.0 over an amount cap of 2.5"},
      {"0 - 2.5", 1, 3.0, 3.0, "a negative amount allows nothing"},
      {"3.0", 0, 3.0, 0.5, "a 3 percent coupon cap allows 2.5 over 30/360 days"},
      {"3.0", 0, 2.504, 0.0, "a shortfall of 0.004 over the coupon cap is none"},
  };
  // A negative amount counts as 0 allowed, so the shortfall is 3.0 and not 3.0 + 2.5 = 5.5. In the
  // last row 2.504 - 2.5 = 0.004 stays under the 0.005 threshold and is recorded as none.
  for (const Case &c : cases) {
    CapDeal d(c.cap, c.amount);
    d.cap_daycount(DC_30360);
    d.b.blk_period_int = c.interest;
    EXPECT_EQ(d.run([&] { cm_calc_block_shortfall_couponcap(&d.deal, &d.b); }), "");
    EXPECT_NEAR(d.b.blk_cpncap_short, c.expect, 1e-12) << c.reason;
    EXPECT_NEAR(d.b.blk_cur_shortfall[CMO_SHORTFALL_COUPONCAP], c.expect, 1e-12) << c.reason;
    // The period of the calculation is noted even when no shortfall results; 3 is the deal's
    // current period.
    EXPECT_EQ(d.b.b_cpcap_per, 3) << c.reason;
  }
}

TEST(BlockCoupons, CouponOfABlockFloatingWithResetDates) {
  // Anchor 20240320 and resets every 3 periods from period 4: the accrual of period 3 (20240225
  // to 20240325) holds the reset date 20240320; that of period 5 holds none.
  struct Case {
    int32_t period;
    int32_t force;
    double expect, reset_coupon;
    const char *reason;
  } cases[] = {
      {3, 0, 4.5, 4.5, "a reset inside the accrual: recomputed, the reset coupon taken"},
      {5, 0, 3.0, 2.0, "no reset inside: the coupon of the period stands"},
      {5, 1, 4.5, 2.0, "forced: recomputed, the reset coupon kept"},
  };
  // Three coupons are told apart: 4.5 recomputed, 3.0 standing, 2.0 from the last reset. A forced
  // recomputation returns 4.5 but leaves `blk_prev_cpn` at 2.0, because limits relative to the
  // previous coupon are measured from a real reset.
  for (const Case &c : cases) {
    FloaterDeal d;
    d.index_stage(0, 1.0, 0.5);
    d.b.blk_float = 2;
    d.b.blk_uses_prev_cpn = 1;
    d.b.blk_reset_freq = 3;
    d.b.blk_reset_dates = cmo_alloc_record<cmo_reset_dates>(&d.deal);
    d.b.blk_reset_dates->date = 20240320;
    d.b.blk_curcpn = 3.0;
    d.b.blk_prev_cpn = 2.0;
    d.at(c.period);
    double v = 0.0;
    EXPECT_EQ(d.run([&] { v = cmo_get_block_coupon(&d.deal, &d.b, c.force); }), "");
    EXPECT_DOUBLE_EQ(v, c.expect) << c.reason;
    EXPECT_DOUBLE_EQ(d.b.blk_prev_cpn, c.reset_coupon) << c.reason;
    EXPECT_EQ(d.b.b_rate_reset.rr_period, c.period) << "the record is set up for the period";
  }
}

TEST(BlockCoupons, KnownCouponWalkFromTheReportedCoupon) {
  // A PREV-relative block walks its reset steps up to the need date's step 4 (20240415: three
  // months after the anchor 20240125, plus the index offset 1). It resets every 3 periods from
  // period 4, so step 3 (the accrual paid in period 4) is the one reset step of the walk; a
  // reset gives 4.0 + 0.5 under the ceiling 4.25.
  struct Case {
    double reported;
    int32_t reported_idx_date;
    double expect;
    const char *reason;
  } cases[] = {
      {0.0, 0, 4.25, "nothing reported: the walk from the coupon given"},
      {5.75, 20240410, 5.75, "reported for April: the walk starts at step 4, no reset follows"},
      {5.75, 20240310, 4.25, "reported for March: the reset of step 3 follows"},
      {5.75, 20240510, 4.25, "reported after the need date: not used"},
  };
  // The given 6.125 appears in no row, since the reset at step 3 replaces it with 4.5 cut to 4.25.
  // The second row alone starts beyond that reset and so keeps its 5.75. A March report starts at
  // step 3, which still resets.
  for (const Case &c : cases) {
    FloaterDeal d;
    // In open mode 0 the coupon given would be returned and no walk would take place.
    d.deal.open_mode = 1;
    d.b.blk_uses_prev_cpn = 1;
    d.b.blk_reset_freq = 3;
    d.b.blk_origcpn = 6.125;
    d.b.blk_cdu_coupon = c.reported;
    d.b.blk_cdu_idx_date = c.reported_idx_date;
    d.deal.clock.idx_need_date = 20240415;
    d.index_stage(0, 1.0, 0.5).stage_ceiling.value = 4.25;
    double v = 0.0;
    EXPECT_EQ(d.run([&] { v = cm_get_block_known_coupon(&d.deal, &d.b, 20240425); }), "");
    EXPECT_DOUBLE_EQ(v, c.expect) << c.reason;
    EXPECT_DOUBLE_EQ(d.b.blk_known_coupon, c.expect) << c.reason;
  }
}

// A coupon formula that reads a DYNAMIC define variable marks the block's coupon as resting on
// dynamic values; one that reads a CONSTANT does not. Without tracking nothing is marked on the
// block.
TEST(BlockCoupons, CouponFormulaReadingADynamicVariableIsMarked) {
  struct Case {
    uint8_t kind;
    int32_t track;
    uint8_t dep;
    const char *reason;
  } cases[] = {
      {CMO_DEFVAR_DYNAMIC, 1, 2, "a DYNAMIC variable marks the coupon"},
      {CMO_DEFVAR_CONSTANT, 1, 0, "a CONSTANT one does not"},
      {CMO_DEFVAR_DYNAMIC, 0, 0, "without tracking the block is not marked"},
  };
  // The variable is worth 2 in either kind, so the coupon is 2 + 1 = 3.0 throughout and the rows
  // differ in the dependence mark alone.
  for (const Case &c : cases) {
    FrontDeal d;
    definevar dv{};
    const int32_t slot = cm_addnew_symvar(&d.deal, "#D", 2.0);
    dv.kind = c.kind;
    dv.subkind = CMO_DYNAMIC_SLIPPERY;
    dv.std_type = -1;
    dv.symvar_slot = slot;
    // The symbol table now points at a local. The link is cut at the end of the row, since `dv`
    // goes out of scope before the deal does.
    cm_symvar_entry(&d.deal, slot)->sv_definevar = &dv;
    if (c.kind == CMO_DEFVAR_DYNAMIC) dv.formula = cm_pars_expr_str(&d.deal, "2");
    else dv.value = 2.0;
    block b;
    b.blk_float = 1;
    b.blk_base_stage.stage_formula = cm_pars_expr_str(&d.deal, "#D + 1");
    TakingTrap trap(&d.deal);
    const double v = cm_get_coupon_val(&d.deal, &b, c.track);
    // The streamed `front()` is evaluated only when the expectation fails, so it is not called on
    // an empty list.
    EXPECT_TRUE(trap.messages.empty()) << trap.messages.front();
    EXPECT_DOUBLE_EQ(v, 3.0) << c.reason;
    EXPECT_EQ(b.b_coupon_dep, c.dep) << c.reason;
    // The expressions are released by hand while the deal still exists, and the block's pointer is
    // cleared so that nothing refers to the freed formula when the block is destroyed.
    free_expr_unlink(b.blk_base_stage.stage_formula);
    b.blk_base_stage.stage_formula = nullptr;
    if (dv.formula) free_expr_unlink(dv.formula);
    cm_symvar_entry(&d.deal, slot)->sv_definevar = nullptr;
  }
}

TEST(BlockCoupons, KnownCouponOfADynamicCouponAtIssue) {
  FloaterDeal d;
  // With the flag at 0 this open mode returns the given 6.125, as the known-coupon test shows. The
  // flag raised below overrides that, and the coupon becomes 4.0 + 0.5 cut to 4.25.
  d.deal.open_mode = 0;
  d.deal.items.dyn_value_flag = 1;
  d.b.blk_origcpn = 6.125;
  d.index_stage(0, 1.0, 0.5).stage_ceiling.value = 4.25;
  double v = 0.0;
  EXPECT_EQ(d.run([&] { v = cm_get_block_known_coupon(&d.deal, &d.b, 20240425); }), "");
  EXPECT_DOUBLE_EQ(v, 4.25) << "a coupon reading dynamic values is computed even at issue";
}

} // namespace
