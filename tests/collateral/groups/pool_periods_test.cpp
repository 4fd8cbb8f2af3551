// Pool periods onto collateral periods: the collateral period of each pool period against the
// determination dates, the termination period and the caller's pay-date vector, and the move of
// summed and carried vectors into the shifted block.
//
// The fixture's collateral pay date of period q is the 25th, q months after 2024-01-25; the deal
// gives no determination day, so a period's determination date is its collateral pay date and
// pool pay dates in (C(q - 1), C(q)] belong to collateral period q.
#include "collateral/groups/pool_periods.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "deal/items/definevar.h"
#include "deal/items/pools.h"
#include "deal/record/deal_alloc.h"
#include "collateral/loanmodels/loan_steps.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/loan_work_balance.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/runstate/run_fixture.h"
#include "support/taking_trap.h"

namespace {

struct PoolPeriods : RunFixture {
  pool p{};
  void SetUp() override {
    RunFixture::SetUp();
    deal->run.pool_to_coll_shift = 1;
    deal->clock.coll_base_paydate = 20240125;
    deal->vect_len = 10; // vectors of 31 cells
    std::strcpy(p.pi_pnum, "P1");
    std::strcpy(p.pi_pooltype, "T1");
  }
  int32_t coll_per(int32_t per, const std::vector<int32_t> &v) {
    int32_t r = -99;
    EXPECT_EQ(d.run([&] {
      r = cm_pool_per_to_coll_per(deal, &p, per, v.data(), static_cast<int32_t>(v.size()) - 1);
    }), 0) << d.msg();
    return r;
  }
};

TEST_F(PoolPeriods, CollateralPeriodOfAPoolPeriod) {
  struct Case {
    int32_t per;
    std::vector<int32_t> paydates; // pool pay dates by pool period 0, 1, ...
    int32_t term_per, term_date;   // the deal's termination; 0: none
    int32_t want;
    const char *why;
  } cases[] = {
      {1, {20240120, 20240226}, 0, 0, 2, "after the determination date: one period later"},
      {1, {20240120, 20240225}, 0, 0, 1, "on the determination date: the same period"},
      {2, {20240120, 20240220, 20240225}, 0, 0, 1,
       "on the previous determination date: one period earlier"},
      {2, {20240120, 20240220, 20240224}, 0, 0, 1, "before it: one period earlier"},
      {2, {20240120, 20240220, 20240226}, 0, 0, 2, "between the two: the same period"},
      {-1, {20240126}, 0, 0, 0, "negative periods count back from entry 0 (2023-12-26)"},
      {-2, {20240125}, 0, 0, -2, "2023-11-25 is on C(-2)"},
      {4, {20240120, 20240220, 20240326}, 0, 0, 5,
       "past the last entry month by month: 2024-05-26 is after C(4)"},
      {4, {20240120, 20240220, 20240320}, 0, 0, 4, "2024-05-20 lies in (C(3), C(4)]"},
      {2, {20240120, 20240220, 20240320}, 2, 20240310, 3,
       "a pay date after the termination date in the termination period moves past it"},
      {2, {20240120, 20240220, 20240305}, 2, 20240310, 2, "before the termination date"},
      {1, {20240120, 20240226}, 2, 20240220, 3,
       "moved into the termination period and after its date: past it"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    deal->clock.terminate_per = c.term_per;
    deal->clock.terminate_date = c.term_date;
    EXPECT_EQ(coll_per(c.per, c.paydates), c.want);
  }
  deal->clock.terminate_per = deal->clock.terminate_date = 0;
}

// Without POOL_TO_COLL_SHIFT, for a pseudo pool and for a prefunded or TBA CASH pool every pool
// period is its own collateral period, negative ones included.
TEST_F(PoolPeriods, UnshiftedPools) {
  const std::vector<int32_t> late = {20240130, 20240228, 20240330};
  struct Case {
    uint8_t shift;
    int8_t category;
    uint8_t gtpm;
    const char *why;
  } cases[] = {
      {0, 0, 0, "no POOL_TO_COLL_SHIFT"},
      {1, 13, 0, "pseudo pool"},
      {1, 9, 4, "prefunded CASH pool"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    deal->run.pool_to_coll_shift = c.shift;
    p.pi_category = c.category;
    p.pi_gtpm_kind = c.gtpm;
    for (int32_t per : {-3, 0, 1, 2, 7}) EXPECT_EQ(coll_per(per, late), per);
  }
  p.pi_category = 9;
  p.pi_gtpm_kind = 0;
  deal->run.pool_to_coll_shift = 1;
  EXPECT_EQ(coll_per(1, late), 2) << "a plain CASH pool moves";
}

// An unfilled entry of the caller's vector is fatal and names the deal, the asset's two names and
// the pool period; when a trap takes it the period stays.
TEST_F(PoolPeriods, UnfilledPayDateVector) {
  deal->deal_name = "DEAL7";
  const std::vector<int32_t> v = {20240120, 0};
  const char want[] = "For deal DEAL7 with POOL_TO_COLL_SHIFT vector OCMOOVRDCF_VPAYDATES is not "
                      "filled properly for asset P1,T1 period 1 in USER_OVERRIDE_ASSET_CF_FCN";
  EXPECT_NE(d.run([&] { cm_pool_per_to_coll_per(deal, &p, 1, v.data(), 1); }), 0);
  EXPECT_NE(d.msg().find(want), std::string::npos) << d.msg();
  TakingTrap trap(deal);
  EXPECT_EQ(coll_per(1, v), 1);
  EXPECT_TRUE(trap.took(want));
}

struct ShiftedBlocks : PoolPeriods {
  mb *src = nullptr;
  mb dst{};
  void SetUp() override {
    PoolPeriods::SetUp();
    ASSERT_EQ(d.run([&] { src = cmomb_alloc_realloc(deal, nullptr, CMO_MB_POOL, 0); }), 0);
    src->mb_vbalance[0] = 100.0;
    for (int32_t per = 1; per <= 4; ++per) {
      src->mb_vprincipal[per] = 10.0 * per;
      src->mb_vbalance[per] = 100.0 - per;
    }
  }
  void TearDown() override {
    cmo_mb_free(deal, &dst);
    cmo_mb_free_record(deal, &src);
  }
  // Collateral periods 0 to 5 of the shifted principal (summed) and balance (carried).
  void expect_cells(const double (&principal)[6], const double (&balance)[6]) {
    for (int32_t q = 0; q < 6; ++q) {
      SCOPED_TRACE(q);
      EXPECT_EQ(dst.mb_vprincipal[q], principal[q]);
      EXPECT_EQ(dst.mb_vbalance[q], balance[q]);
    }
  }
  // Pool periods 1 to n, then the final call for n; the return values of the calls.
  std::vector<int32_t> shift(int32_t n, const std::vector<int32_t> &v) {
    std::vector<int32_t> closes;
    const int32_t last = static_cast<int32_t>(v.size()) - 1;
    EXPECT_EQ(d.run([&] {
      for (int32_t per = 1; per <= n; ++per)
        closes.push_back(cm_shift_poolmb_cf(deal, &p, src, &dst, per, 0, 0, v.data(), last));
      cm_shift_poolmb_cf(deal, &p, src, &dst, n, 1, 0, v.data(), last);
    }), 0) << d.msg();
    return closes;
  }
};

// Pool periods 1 and 2 fall into collateral period 1, period 2 receives none, 3 and 4 their own:
// principal is summed (30 in period 1, 0 in period 2), the balance carries the last value on.
TEST_F(ShiftedBlocks, TwoPoolPeriodsInOneAndASkippedPeriod) {
  const std::vector<int32_t> v = {20240120, 20240220, 20240225, 20240420, 20240520};
  EXPECT_EQ(shift(4, v), (std::vector<int32_t>{0, 1, 1, 1}));
  const double principal[] = {0, 30, 0, 30, 40, 0};
  const double balance[] = {100, 98, 98, 97, 96, 0};
  expect_cells(principal, balance);
  ASSERT_EQ(src->mb_vpoolrate, nullptr);
  EXPECT_EQ(dst.mb_vpoolrate, nullptr) << "a vector the source lacks is not made";
}

// Pool period 1 lands in collateral period 3 (through the termination period 2): periods 1 and
// 2 hold 0 in summed vectors and the period-0 balance, as does period 0.
TEST_F(ShiftedBlocks, FirstPoolPeriodMovedPastTwoPeriods) {
  deal->clock.terminate_per = 2;
  deal->clock.terminate_date = 20240301;
  const std::vector<int32_t> v = {20240120, 20240320, 20240420, 20240520};
  EXPECT_EQ(shift(3, v), (std::vector<int32_t>{0, 1, 1}));
  const double principal[] = {0, 0, 0, 30, 30, 0};
  const double balance[] = {100, 100, 100, 98, 97, 0};
  expect_cells(principal, balance);
  deal->clock.terminate_per = deal->clock.terminate_date = 0;
}

// Paid period by period, the same pool periods write no collateral period past their own:
// collateral period 2, which no pool period reaches, is left to its own call (the whole run
// carries pool period 2's balance into it). The deferred-interest balance before each pool
// period's collateral period is the pool's before that pool period.
TEST_F(ShiftedBlocks, PaidPeriodByPeriodNoPeriodPastItsOwn) {
  deal->pmt2pmt_mode = 1;
  ASSERT_NE(src->mb_vdefintbal, nullptr);
  for (int32_t per = 0; per <= 4; ++per) src->mb_vdefintbal[per] = per == 0 ? 1.0 : 5.0 * per;
  const std::vector<int32_t> v = {20240120, 20240220, 20240225, 20240420, 20240520};
  EXPECT_EQ(shift(4, v), (std::vector<int32_t>{0, 1, 1, 1}));
  deal->pmt2pmt_mode = 0;
  const double principal[] = {0, 30, 0, 30, 40, 0};
  const double balance[] = {100, 98, 0, 97, 96, 0};
  expect_cells(principal, balance);
  const double defintbal[] = {5, 10, 10, 15, 20, 0};
  ASSERT_NE(dst.mb_vdefintbal, nullptr);
  for (int32_t q = 0; q < 6; ++q) EXPECT_EQ(dst.mb_vdefintbal[q], defintbal[q]) << q;
}

// The work-record state of collateral period q from a pool period that falls into collateral
// period 3 (it ends at 90 with 5 defaulted, and started at 100 with 7): before period 3 the
// loan stands where the pool period starts, in period 3 it starts and ends as the pool period
// does, and after it it stands where the pool period ends. The destination's record is made from
// the source's, and takes the period number and its date (the deal pays on the 25th from
// January 2024).
TEST_F(ShiftedBlocks, DefineVariableStateOfEachCollateralPeriod) {
  struct Case {
    int32_t q;
    double end_bal, end_nonp, start_bal, start_nonp;
    int32_t date;
  } cases[] = {
      {2, 100, 7, 100, 7, 20240225},
      {3, 90, 5, 100, 7, 20240325},
      {4, 90, 5, 90, 5, 20240425},
  };
  deal->clock.startper = 1;
  deal->clock.curper_anchor_date = 20240125;
  ASSERT_NE(src->mb_workp, nullptr);
  mb_work &w = *src->mb_workp;
  ASSERT_EQ(d.run([&] { w.w_wadp = cm_alloc_wadp(deal); }), 0) << d.msg();
  w.fx.w_balance = 90.0;
  w.fx.w_def_bal[0] = 5.0;
  w.w_wadp->wad_prevbal = 100.0;
  w.w_wadp->wad_prev_nonpbal = 7.0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.q);
    ASSERT_EQ(d.run([&] { cm_shift_mb_definevars(deal, src, &dst, c.q, 3); }), 0) << d.msg();
    ASSERT_NE(dst.mb_workp, nullptr);
    const mb_work &t = *dst.mb_workp;
    ASSERT_NE(t.w_wadp, nullptr);
    EXPECT_EQ(t.fx.w_per, c.q);
    EXPECT_EQ(t.fx.w_cur_date, c.date);
    EXPECT_EQ(t.fx.w_balance, c.end_bal);
    EXPECT_EQ(cm_work_nonpbal(t.fx), c.end_nonp);
    EXPECT_EQ(t.w_wadp->wad_prevbal, c.start_bal);
    EXPECT_EQ(t.w_wadp->wad_prev_nonpbal, c.start_nonp);
  }
  EXPECT_EQ(w.fx.w_balance, 90.0) << "the source stays";
}

// A block without a work record moves no define-variable state.
TEST_F(ShiftedBlocks, NoWorkRecordNoDefineVariableState) {
  mb bare{};
  ASSERT_EQ(d.run([&] { cm_shift_mb_definevars(deal, &bare, &dst, 2, 2); }), 0) << d.msg();
  EXPECT_EQ(dst.mb_workp, nullptr);
}

} // namespace
