// The adjustable-rate conversion: the step in effect, its static terms, the index path from the
// index history (look-back months before the projection) and from the run's forecast, the known
// first rate, the single-reset mode against the whole path, and an ARM pool run through the
// calculator whose interest each period is the balance times the reset coupon worked out here.
#include "collateral/conversion/arm_conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "clock/deal_clock.h"
#include "clock/index_setup.h"
#include "collateral/calculator/calcflows.h"
#include "collateral/conversion/pool_to_block.h"
#include "deal/items/pools.h"
#include "deal/record/deal_vectors.h"
#include "deal/runstate/assumptions.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/runstate/run_fixture.h"
#include "util/calendar.h"

namespace {

// What the index look-up was asked: the index, its sub-name and the need date and period.
struct lookup {
  int32_t index;
  std::string subname;
  int32_t date, period;
};
std::vector<lookup> g_lookups;

// A history value that tells its month: yyyymm 202603 gives 6.03.
double history_value(int32_t date) { return (date / 100 % 10000) / 100.0; }

double fake_index_val2(cmop deal, int32_t index, const char *subname, const char *, blkp,
                       int32_t) {
  g_lookups.push_back({index, subname ? subname : "<none>", deal->clock.idx_need_date,
                       deal->clock.idx_curper});
  return history_value(deal->clock.idx_need_date);
}
const cmo_index_services kFakeIndex{nullptr, fake_index_val2};

constexpr int32_t kIndex = 4, kIndex2 = 5;

struct ArmConversion : RunFixture {
  cfassum cfa{};
  pool p{};
  pi_arm arm{};
  mb *block = nullptr;
  cmo_index_vector fc{}, fc2{};
  std::vector<double> cells, cells2;
  const cmo_index_services *kept_services = nullptr;

  void SetUp() override {
    RunFixture::SetUp();
    deal->run.ocmo_cfassump = &cfa;
    deal->clock.startper = deal->clock.indexper = 1;
    deal->clock.curper_anchor_date = deal->clock.first_paydate = 20260125; // period 1: Jan 2026
    deal->clock.coll_payday = 25;
    deal->vect_len = 400;
    kept_services = deal->clock.idx_services;
    deal->clock.idx_services = &kFakeIndex;
    g_lookups.clear();
    ASSERT_EQ(d.run([&] { block = cmomb_alloc_realloc(deal, nullptr, CMO_MB_POOL, 0); }), 0)
        << d.msg();
    p.pi_agency = 1;
    p.pi_origterm = p.pi_remterm = p.pi_bv_remterm = 360;
    p.pi_curbal = p.pi_origbal = 100000.0;
    p.pi_factor = 1.0;
    p.pi_wac = 6.0;
    p.pi_servfee = 0.5;
    p.pi_int_pct = p.pi_pct = 100.0;
    p.pi_pars_wala = p.pi_wala = 0;
    p.pi_armp = &arm;
    std::snprintf(arm.piarm_index_name, sizeof arm.piarm_index_name, "NONAME");
    arm.piarm_index_code = kIndex;
    arm.piarm_ntill_intreset = arm.piarm_ntill_pmtreset = 1;
    arm.piarm_intreset_freq = arm.piarm_pmtreset_freq = 1;
    arm.piarm_margin = 2.0;
    arm.piarm_life_cap = arm.piarm_reset_cap = arm.piarm_reset_floor = 99999.0;
    arm.piarm_max_negam = 99999.0;
    arm.piarm_minpmt_pct = 100.0;
    set_forecast({5.0, 4.0, 4.5, 5.25, 6.0}, 5);
  }
  void TearDown() override {
    deal->clock.idx_services = kept_services;
    deal->vindex_info[kIndex]->fc = cmo_index_fcast_fields{};
    deal->vindex_info[kIndex2]->fc = cmo_index_fcast_fields{};
    deal->run.ocmo_cfassump = nullptr;
    cmo_mb_free_record(deal, &block);
  }
  void set_forecast(std::vector<double> values, int32_t filled, int32_t index = kIndex) {
    std::vector<double> &v = index == kIndex ? cells : cells2;
    cmo_index_vector &f = index == kIndex ? fc : fc2;
    v = std::move(values);
    f.iv_values = v.data();
    f.iv_count = static_cast<int32_t>(v.size());
    cmo_index_fcast_fields &rec = deal->vindex_info[index]->fc;
    rec.ix_vect = &f;
    rec.ix_filled = filled;
    rec.ix_vect_len = 0;
  }
  int convert(int whole = 1, int32_t k = 0) {
    return d.run([&] {
      cm_pi_to_mbs(deal, &p, block);
      cmo_pi_to_mbs_arm(deal, &p, block, whole, k);
    });
  }
  // The path entries 1..n of the current block.
  std::vector<double> path(int32_t n) {
    return std::vector<double>(block->mb_vindexrate + 1, block->mb_vindexrate + n + 1);
  }
};

TEST_F(ArmConversion, StaticTermsAndRoundingTable) {
  arm.piarm_ntill_intreset = 3;
  arm.piarm_intreset_freq = 6;
  arm.piarm_ntill_pmtreset = 4;
  arm.piarm_pmtreset_freq = 12;
  arm.piarm_life_cap = 11.0;
  arm.piarm_reset_cap = 2.0;
  arm.piarm_life_floor = 3.0;
  arm.piarm_reset_floor = 1.5;
  arm.piarm_init_percap = 5.0;
  arm.piarm_recast = 60;
  arm.piarm_init_recast = 120;
  arm.piarm_index_val1 = 4.1;
  arm.piarm_index_val2 = 4.2;
  pi_arm_rounding gross{0.125, 3, 1, nullptr}, index{0.01, 1, 2, &gross};
  arm.piarm_rounding = &index;
  arm.piarm_rounding_kind = 4;
  ASSERT_EQ(convert(), 0) << d.msg();
  const mb_head &h = block->hd;
  EXPECT_EQ(h.mb_arm_first_reset, 3);
  EXPECT_EQ(h.mb_arm_reset_int, 6);
  EXPECT_EQ(h.mb_arm_first_pay_reset, 4);
  EXPECT_EQ(h.mb_arm_pay_reset_int, 12);
  EXPECT_EQ(h.mb_arm_life_cap, 11.0);
  EXPECT_EQ(h.mb_arm_per_cap, 2.0);
  EXPECT_EQ(h.mb_arm_life_floor, 3.0);
  EXPECT_EQ(h.mb_arm_per_floor, 1.5);
  EXPECT_EQ(h.mb_arm_first_cap, 5.0);
  EXPECT_EQ(h.mb_arm_first_flag, 1) << "an initial periodic cap arms the first-reset limit";
  EXPECT_EQ(h.mb_recast_int, 60);
  EXPECT_EQ(h.mb_recast_first_age, 120);
  EXPECT_EQ(h.mb_arm_index0, 4.1);
  EXPECT_EQ(h.mb_arm_index1, 4.2);
  EXPECT_EQ(h.mb_arm_round_type, 4);
  ASSERT_NE(h.mb_arm_roundp, nullptr);
  EXPECT_EQ(h.mb_arm_roundp[0].rs_step, 0.01) << "the index rule goes first";
  EXPECT_EQ(h.mb_arm_roundp[0].rs_dir, 2);
  EXPECT_EQ(h.mb_arm_roundp[1].rs_step, 0.0) << "no net-rate rule";
  EXPECT_EQ(h.mb_arm_roundp[2].rs_step, 0.125);
  EXPECT_EQ(h.mb_arm_roundp[2].rs_dir, 1);
  const mbs_round_spec *first = h.mb_arm_roundp;
  ASSERT_EQ(convert(), 0) << d.msg();
  EXPECT_EQ(block->hd.mb_arm_roundp, first) << "the same rules share one table";
  arm.piarm_rounding = nullptr;
  arm.piarm_rounding_kind = 0;
  arm.piarm_round_rate = 1;
  ASSERT_EQ(convert(), 0) << d.msg();
  EXPECT_EQ(block->hd.mb_arm_roundp, nullptr);
  EXPECT_EQ(block->hd.mb_arm_round_type, 1);

  struct Mult {
    double given, want;
  } mults[] = {{0.0, 1.0}, {-1e20, 1.0}, {0.75, 0.75}};
  for (const Mult &m : mults) {
    arm.piarm_index_mult = m.given;
    ASSERT_EQ(convert(), 0) << d.msg();
    EXPECT_EQ(block->hd.mb_arm_index_mult, m.want) << m.given;
  }
}

// Negative amortisation can occur with a given payment, a payment cap, a partial payment or
// payment resets out of step with the coupon's; a type of 100 or more is left as it is.
TEST_F(ArmConversion, NegativeAmortisationType) {
  struct Case {
    double curpmt, pmt_cap, minpmt;
    int32_t pay_first, pay_int, rate_first, rate_int;
    uint8_t preset, want;
    const char *reason;
  } cases[] = {
      {0, 0, 100, 1, 1, 1, 1, 0, 0, "payments reset with the coupon"},
      {850.0, 0, 100, 1, 1, 1, 1, 0, 1, "a given current payment"},
      {0, 7.5, 100, 1, 1, 1, 1, 0, 1, "a payment cap"},
      {0, 0, 75, 1, 1, 1, 1, 0, 1, "a payment of 75% of the level payment"},
      {0, 0, 100, 12, 12, 6, 6, 0, 1, "payments reset later than the coupon"},
      {0, 0, 100, 6, 6, 6, 12, 0, 0, "coupon resets on payment resets"},
      {850.0, 0, 100, 1, 1, 1, 1, 100, 100, "a type of 100 or more stays"},
  };
  for (const Case &c : cases) {
    p.pi_curpmt = c.curpmt;
    arm.piarm_pmt_cap = c.pmt_cap;
    arm.piarm_minpmt_pct = c.minpmt;
    arm.piarm_ntill_pmtreset = c.pay_first;
    arm.piarm_pmtreset_freq = c.pay_int;
    arm.piarm_ntill_intreset = c.rate_first;
    arm.piarm_intreset_freq = c.rate_int;
    ASSERT_EQ(d.run([&] { cm_pi_to_mbs(deal, &p, block); }), 0) << d.msg();
    block->hd.mb_negam_type = c.preset;
    cm_pi_to_mbs_arm_static(deal, &p, &arm, block);
    EXPECT_EQ(block->hd.mb_negam_type, c.want) << c.reason;
  }
}

TEST_F(ArmConversion, CurrentStep) {
  pi_arm third{}, second{};
  second.piarm_next = &third;
  arm.piarm_next = &second;
  arm.piarm_stage_start = 12;
  second.piarm_stage_start = 24;
  third.piarm_stage_start = 36;
  struct Case {
    int32_t age, offset;
    const pi_arm *want;
    const char *reason;
  } cases[] = {
      {0, 0, &arm, "no step started yet: the first"},
      {12, 0, &arm, "the first from its start age"},
      {30, 0, &second, "the last step started"},
      {30, 6, &third, "the offset moves the age on"},
      {99, 0, &third, "past every start: the last"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(cm_get_current_armp(deal, &arm, c.age, c.offset), c.want) << c.reason;
  EXPECT_EQ(cm_get_current_armp(deal, nullptr, 10, 0), nullptr);
}

// Look-back days become whole months of history: resets 1 .. R0 - 1 read the index history one
// month apart back from the index-base pay date; the forecast's cells 1 .. 4 follow (5 filled
// cells, so J0 = 1 and the single-step path ends at cell 4).
TEST_F(ArmConversion, HistoryMonthsAndForecastCells) {
  struct Case {
    int32_t lookback, base_gap, want_r0;
  } cases[] = {{0, 0, 1}, {1, 0, 2}, {30, 0, 2}, {31, 0, 3}, {0, 2, 3}, {45, 1, 4}};
  for (const Case &c : cases) {
    arm.piarm_lookback = c.lookback;
    deal->clock.indexper = deal->clock.startper + c.base_gap;
    g_lookups.clear();
    std::fill(block->mb_vindexrate, block->mb_vindexrate + 12, -1.0);
    ASSERT_EQ(convert(), 0) << d.msg();
    const std::string why = "lookback " + std::to_string(c.lookback) + " gap " +
                            std::to_string(c.base_gap);
    ASSERT_EQ(static_cast<int32_t>(g_lookups.size()), c.want_r0 - 1) << why;
    int32_t date = cm_curper_to_deal_paydate(deal, deal->clock.indexper);
    for (int32_t k = c.want_r0 - 1; k >= 1; --k) {
      date = addmo_yyyymmdd(date, -1);
      const lookup &l = g_lookups[static_cast<size_t>(c.want_r0 - 1 - k)];
      EXPECT_EQ(l.date, date) << why << " reset " << k;
      EXPECT_EQ(l.period, cm_month_to_curper(deal, date)) << why << " reset " << k;
      EXPECT_EQ(l.index, kIndex) << why;
      EXPECT_DOUBLE_EQ(block->mb_vindexrate[k], history_value(date)) << why << " reset " << k;
    }
    for (int32_t j = 1; j <= 4; ++j)
      EXPECT_EQ(block->mb_vindexrate[c.want_r0 + j - 1], cells[static_cast<size_t>(j)]) << why;
    EXPECT_EQ(block->mb_vindexrate[c.want_r0 + 4], -1.0) << why << ": nothing past the cells";
    EXPECT_EQ(block->hd.mb_arm_nhist, c.want_r0 + 3) << why;
  }
  EXPECT_EQ(deal->clock.indexper, deal->clock.startper + 1) << "the clock is left as it was";
}

TEST_F(ArmConversion, ForecastCounts) {
  struct Case {
    std::vector<double> values;
    int32_t filled;
    std::vector<double> want; // entries 1..
    int32_t want_nhist;
    const char *reason;
  } cases[] = {
      {{3.5}, 1, {3.5}, 1, "one cell: read from cell 0"},
      {{3.5, 4.0, 4.5}, 0, {4.0, 4.5}, 2, "nothing filled: the vector's own count"},
      {{3.5, 4.0, 4.5, 9.0}, 3, {4.0, 4.5}, 2, "the filled count limits the cells read"},
  };
  for (const Case &c : cases) {
    set_forecast(c.values, c.filled);
    ASSERT_EQ(convert(), 0) << d.msg();
    EXPECT_EQ(path(static_cast<int32_t>(c.want.size())), c.want) << c.reason;
    EXPECT_EQ(block->hd.mb_arm_nhist, c.want_nhist) << c.reason;
    EXPECT_EQ(block->hd.mb_arm_nrates, 360) << c.reason;
    EXPECT_EQ(block->hd.mb_rec_coupons, 1) << c.reason;
    EXPECT_EQ(block->mb_vcoupon[0], block->hd.mb_coupon) << c.reason;
  }
}

// NEXTRATE 6.5 with margin 2.25 and multiplier 0 at a first reset inside the history gives the
// index value 6.5 - 2.25 = 4.25 there; a first reset in the forecast part keeps its cell.
TEST_F(ArmConversion, KnownFirstRate) {
  arm.piarm_lookback = 31; // R0 = 3
  arm.piarm_next_rate = 6.5;
  arm.piarm_margin = 2.25;
  arm.piarm_index_mult = 0;
  arm.piarm_ntill_intreset = 2;
  ASSERT_EQ(convert(), 0) << d.msg();
  EXPECT_DOUBLE_EQ(block->mb_vindexrate[2], 4.25);
  arm.piarm_index_mult = 0.5;
  ASSERT_EQ(convert(), 0) << d.msg();
  EXPECT_DOUBLE_EQ(block->mb_vindexrate[2], 4.25 / 0.5);
  arm.piarm_ntill_intreset = 3;
  ASSERT_EQ(convert(), 0) << d.msg();
  EXPECT_EQ(block->mb_vindexrate[3], cells[1]);
}

TEST_F(ArmConversion, NoIndexNoForecastNoPath) {
  arm.piarm_index_code = -999;
  pi_arm later{};
  later.piarm_index_code = kIndex;
  later.piarm_stage_start = 6;
  std::snprintf(later.piarm_index_name, sizeof later.piarm_index_name, "NONAME");
  later.piarm_margin = 3.0;
  arm.piarm_next = &later;
  ASSERT_EQ(convert(), 0) << d.msg();
  for (int32_t k = 1; k <= 5; ++k)
    EXPECT_EQ(block->mb_vindexrate[k], 0.0) << "a step without an index writes 0 at " << k;
  EXPECT_EQ(block->mb_vindexrate[6], cells[4]) << "the indexed step from age 6 reads its forecast";

  arm.piarm_next = nullptr;
  arm.piarm_index_code = kIndex;
  deal->vindex_info[kIndex]->fc.ix_vect = nullptr;
  block->mb_vindexrate[1] = 7.0;
  ASSERT_EQ(convert(), 0) << d.msg();
  EXPECT_EQ(block->mb_vindexrate[1], 0.0) << "no forecast";
  EXPECT_EQ(block->hd.mb_arm_nhist, 1);

  double *kept = block->mb_vindexrate;
  block->mb_vindexrate = nullptr;
  EXPECT_NE(convert(), 0);
  EXPECT_EQ(d.msg(), CMO_MSG_ARM_NEED_INDEXVECT);
  block->mb_vindexrate = kept;
}

TEST_F(ArmConversion, BadIndexNumber) {
  arm.piarm_index_code = deal->cmo_nindex_info + 1;
  arm.piarm_lookback = 1;
  set_forecast({5.0, 4.0}, 2);
  deal->vindex_info[kIndex]->fc.ix_vect = &fc; // the bad number has no forecast: the path is 0
  ASSERT_EQ(convert(), 0) << d.msg();
  EXPECT_EQ(block->mb_vindexrate[1], 0.0);
  EXPECT_NE(d.run([&] { cm_get_index_val_for_loan_arm_resetper(deal, &p, &arm, 1); }), 0);
  EXPECT_EQ(d.msg(), "Bad index# " + std::to_string(deal->cmo_nindex_info + 1) + " ");
}

// Filling one reset at a time gives the whole path: a two-step chain whose second step (from
// age 6) reads another index, with two months of history.
TEST_F(ArmConversion, SingleResetsAgreeWithWholePath) {
  pi_arm later = arm;
  later.piarm_index_code = kIndex2;
  later.piarm_stage_start = 6;
  later.piarm_margin = 3.0;
  arm.piarm_next = &later;
  arm.piarm_lookback = 31;
  later.piarm_lookback = 31;
  set_forecast({5.0, 4.0, 4.5, 5.25, 6.0}, 5);
  set_forecast({7.0, 7.25, 7.5, 7.75, 8.0, 8.25, 8.5, 8.75, 9.0}, 9, kIndex2);
  constexpr int32_t n = 20;
  ASSERT_EQ(convert(1, 0), 0) << d.msg();
  const std::vector<double> whole = path(n);
  EXPECT_EQ(whole[0], history_value(g_lookups[1].date));
  EXPECT_EQ(whole[2], cells[1]) << "reset 3 is the first forecast reset";
  EXPECT_EQ(whole[5], cells2[4]) << "from age 6 the second step's index";
  EXPECT_EQ(whole[n - 1], cells2[8]) << "past the cells: the last";
  for (int32_t k = 1; k <= n; ++k) {
    std::fill(block->mb_vindexrate, block->mb_vindexrate + n + 1, -1.0);
    ASSERT_EQ(convert(0, k), 0) << d.msg();
    EXPECT_EQ(block->mb_vindexrate[k], whole[static_cast<size_t>(k - 1)]) << "reset " << k;
  }
}

// The need date of reset k: the collateral pay date of k (period 1 pays 25 January 2026), made
// the loan's pay date by its pay day (a day after the collateral pay day falls in the month
// before), less the look-back days on the 30/360 calendar. A dated forecast is read at that date
// through the index look-up.
TEST_F(ArmConversion, NeedDateOfAReset) {
  struct Case {
    int32_t payday, lookback, k, want;
  } cases[] = {
      {0, 0, 3, 20260301},   // no pay day: the 1st of the pay month
      {0, 15, 3, 20260216},  // 1 March less 15 days (30/360)
      {28, 0, 3, 20260228},  // the 28th is after the 25th: February's
      {10, 40, 1, 20251130}, // 10 January less 40 days: 30 November
  };
  loanattr la{};
  p.pi_loanattrp = &la;
  for (const Case &c : cases) {
    la.la_payday = c.payday;
    arm.piarm_lookback = c.lookback;
    deal->clock.coll_paydates.clear();
    EXPECT_EQ(cm_loan_arm_resetper_to_idx_need_date(deal, &p, &arm, c.k), c.want)
        << c.payday << " " << c.lookback;
    EXPECT_EQ(deal->clock.coll_paydates[static_cast<size_t>(c.k)],
              addmo_yyyymmdd(20260125, c.k - 1)) << "the pay-date table entry is filled";
  }
  p.pi_loanattrp = nullptr;
  int32_t dates[] = {20260101, 20260601};
  fc.iv_dates = dates;
  fc.iv_kind = CMO_INDEX_VECT_SCHEDULE;
  set_forecast({4.0, 6.0}, 2);
  arm.piarm_lookback = 0;
  g_lookups.clear();
  ASSERT_EQ(convert(), 0) << d.msg();
  ASSERT_EQ(g_lookups.size(), 1u) << "a single step reads as many resets as the schedule has cells less one";
  EXPECT_EQ(g_lookups[0].date, 20260101) << "reset 1 looks up its need date";
  EXPECT_EQ(block->mb_vindexrate[1], history_value(20260101));
  fc.iv_dates = nullptr;
  fc.iv_kind = 0;
}

// A live pool reads its index's sub-name; a paid-down pool reads the index itself.
TEST_F(ArmConversion, SubnameOnlyForLivePools) {
  std::snprintf(arm.piarm_index_name, sizeof arm.piarm_index_name, "SUB1");
  arm.piarm_lookback = 1;
  struct Case {
    double factor;
    const char *want;
  } cases[] = {{1.0, "SUB1"}, {0.0, "<none>"}};
  for (const Case &c : cases) {
    p.pi_factor = c.factor;
    g_lookups.clear();
    ASSERT_EQ(convert(), 0) << d.msg();
    ASSERT_EQ(g_lookups.size(), 1u);
    EXPECT_EQ(g_lookups[0].subname, c.want) << c.factor;
  }
}

// The net coupon at a reset: index (rounded by an index rule) times the multiplier plus the
// margin, within the periodic (or first-reset) limits of the current coupon, the lifetime cap
// and floor, then rounded.
double reset_coupon(double current, double index, double margin, double rise, double fall,
                    double life_cap, double life_floor, bool table, double serv) {
  if (table) index = std::floor(index / 0.25 + 1e-9) * 0.25;
  double r = index + margin;
  r = std::min(r, current + rise);
  r = std::max(r, current - fall);
  r = r > life_cap ? life_cap : std::max(r, life_floor);
  if (table) return std::ceil((r + serv) / 0.125 - 1e-9) * 0.125 - serv;
  return std::trunc(r * 8.0 + 0.5) / 8.0;
}

// Interest of every period is the balance before it times the coupon of its reset, each reset
// worked out from the forecast cells: resets every 2 months from period 1, a periodic cap of
// 1.0 and floor of 1.5, a lifetime cap of 9.0 and floor of 4.0, rounded to an eighth; with a
// rounding table the index goes down to a quarter and the gross rate up to an eighth, and an
// initial periodic cap of 0.5 limits the first reset both ways.
TEST_F(ArmConversion, ResetCouponsDriveInterest) {
  struct Case {
    bool table;
    double first_cap;
  } cases[] = {{false, 0.0}, {true, 0.5}};
  const std::vector<double> index = {5.0, 4.07, 2.31, 6.66, 7.93, 1.2, 3.44, 5.9, 8.8, 4.61};
  for (const Case &c : cases) {
    set_forecast(index, static_cast<int32_t>(index.size()));
    arm.piarm_intreset_freq = arm.piarm_pmtreset_freq = 2;
    arm.piarm_reset_cap = 1.0;
    arm.piarm_reset_floor = 1.5;
    arm.piarm_life_cap = 9.0;
    arm.piarm_life_floor = 4.0;
    arm.piarm_init_percap = c.first_cap;
    pi_arm_rounding gross{0.125, 3, 1, nullptr}, idx{0.25, 1, 2, &gross};
    arm.piarm_rounding = c.table ? &idx : nullptr;
    arm.piarm_rounding_kind = c.table ? 4 : 0;
    arm.piarm_round_rate = 1;
    ASSERT_EQ(convert(), 0) << d.msg();
    ASSERT_EQ(cmbs__calcflows_limited(block, 24, 24), 24);
    double coupon = p.pi_wac;
    const int32_t nhist = static_cast<int32_t>(index.size()) - 1;
    for (int32_t q = 1; q <= 24; ++q) {
      if (q % 2 == 1) {
        const bool first = q == 1 && c.first_cap > 0;
        const double rise = first ? c.first_cap : 1.0, fall = first ? c.first_cap : 1.5;
        coupon = reset_coupon(coupon, index[static_cast<size_t>(std::min(q, nhist))], 2.0, rise,
                              fall, 9.0, 4.0, c.table, p.pi_servfee);
      }
      const double interest = block->mb_vbalance[q - 1] * coupon / 1200.0;
      ASSERT_NEAR(block->mb_vinterest[q], interest, 1e-9 * interest)
          << (c.table ? "table" : "eighths") << " period " << q;
    }
  }
}

} // namespace
