// A block's dates on a monthly deal clock paying on the 25th: pay days and nominal pay periods of
// monthly, quarterly, staged and pay-rule blocks, the periods they pay interest in, next and
// previous interest pay dates, accrual starts, index-need dates and periods, business-day
// adjusted pay dates, and the termination period that a later-paying block extends.
#include <gtest/gtest.h>

#include "clock/block_dates.h"
#include "clock/deal_clock.h"
#include "clock/clock_fixture.h"
#include "parser/front/expr_prepare.h"
#include "parser/front/front_fixture.h"

namespace {

// A block paying every `freq` months from `first` on its day.
void make_block(ClockDeal &t, block &b, int32_t first, uint8_t freq) {
  // Dates here are whole numbers in the form YYYYMMDD, so the remainder by 100 is the day of the
  // month: 20050315 gives a pay day of 15.
  b.blk_base_stage.stage_nextpay = first;
  b.blk_base_stage.stage_payday = static_cast<uint8_t>(first % 100);
  b.blk_base_stage.stage_freq = freq;
  // The block holds its current frequency apart from the frequency of its stage. Both start equal
  // here; a test that needs them to differ changes the block's value afterwards, as is done for
  // unset below.
  b.blk_cur_freq = freq;
  // The clock setup runs last, once the first pay date, the day and the frequency are in place.
  // Fields that a test sets after make_block were not there when it ran.
  cm_setup_block_abs_clock_info(&t.deal, &b);
}

// Period 1 is January 2005, so in these tests a period number from 1 to 12 is also the month of
// 2005: period 6 is June. The deal pays on the 25th while quarterly pays on the 15th and payrule
// on the 10th, so the day in a result shows whose rule gave it.
struct BlockClock : ClockDeal {
  block monthly, quarterly, staged, payrule, unset;
  stage june; // staged's second stage: quarterly on the 10th from June 2005
  stage july; // unset's second stage: no FREQ of its own from July 2005
  BlockClock() : ClockDeal(20050125) {
    make_block(*this, monthly, 20050125, 1);
    make_block(*this, quarterly, 20050315, 3);
    make_block(*this, staged, 20050125, 1);
    june.stage_start_date = 20050601;
    june.stage_date = 20050610;
    june.stage_freq = 3;
    june.stage_payday = 10;
    // The stage is linked only after make_block has run the clock setup on staged, so its first
    // pay period is filled in by hand: June 2005 is period 6.
    june.stage_first_pay_per = 6;
    staged.blk_base_stage.stage_next = &june;
    make_block(*this, payrule, 20050110, 1);
    // The block's own day is the 10th and its own interval is one month. With this flag both give
    // way to the deal's, which the tests tell apart by day 25 and by a quarterly deal interval.
    payrule.blk_pay_at_payrule_dates = 1;
    make_block(*this, unset, 20050125, 1);
    july.stage_start_date = 20050701;
    july.stage_first_pay_per = 7;
    unset.blk_base_stage.stage_next = &july;
    // Three months counted from period 7 lead to period 10, so a lookup that used this value would
    // reject period 8. Accepting period 8 shows that the stage's missing frequency decides.
    unset.blk_cur_freq = 3; // as a quarterly stage of the block would have raised it
  }
};

// The day depends on the stage in force at the period asked about, not on the stage that is
// current on the block. The lookup may change the current stage while it works, but has to leave
// the block as it found it.
TEST(BlockDates, PayDaysRestoreTheCurrentStage) {
  BlockClock t;
  struct Case {
    blkp b;
    int32_t period, day;
    const char *reason;
  };
  const Case cases[] = {
      {&t.quarterly, 4, 15, "the block's own day"},
      {&t.staged, 5, 25, "base stage before June"},
      {&t.staged, 6, 10, "the June stage is in force"},
      {&t.payrule, 3, 25, "pays by the deal's rule: the deal's day"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(cm_get_block_paydd(&t.deal, c.b, c.period), c.day) << c.reason;
    // For staged at period 6 the answer comes from the June stage, yet the block must still point
    // to its base stage, because later code reads the block through this pointer.
    EXPECT_EQ(c.b->blk_cur_stage, &c.b->blk_base_stage) << c.reason << ": stage restored";
  }
}

TEST(BlockDates, NominalPayPeriods) {
  BlockClock t;
  // The payrule block is monthly by its own stage, so only the deal's interval can turn period 5
  // away: counted from 1, the deal's periods are 1, 4 and 7.
  t.deal.clock.dci.dci_freq = 3; // pay rules quarterly from period 1
  struct Case {
    blkp b;
    int32_t period, expected;
    const char *reason;
  };
  // A period pays when its distance from the first pay period of the stage in force is a multiple
  // of that stage's frequency. The quarterly block starts at 3, so 6 pays (distance 3) and 4 does
  // not (distance 1). The staged block counts afresh from 6, so 7 does not pay and 9 does.
  const Case cases[] = {
      {&t.quarterly, 2, 0, "before the first pay period"},
      {&t.quarterly, 3, 1, "first pay period (March)"},
      {&t.quarterly, 4, 0, "between quarters"},
      {&t.quarterly, 6, 1, "a quarter on"},
      {&t.staged, 5, 1, "monthly base stage"},
      {&t.staged, 6, 1, "first period of the quarterly stage"},
      {&t.staged, 7, 0, "quarterly stage, between quarters"},
      {&t.staged, 9, 1, "quarterly stage, a quarter on"},
      {&t.payrule, 4, 1, "deal pay-rule period"},
      {&t.payrule, 5, 0, "not a deal pay-rule period"},
      {&t.unset, 8, 1, "a stage without FREQ pays every period, not on the block's interval"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(cm_is_block_nominal_pay_per(&t.deal, c.b, c.period), c.expected) << c.reason;
}

TEST(BlockDates, InterestPayDates) {
  BlockClock t;
  // This is a reference to the live clock, so each assignment below changes what the next calls
  // see. Each special setting is put back to 0 before the next is tried, which leaves one possible
  // reason for every result.
  cmo_clock &c = t.deal.clock;
  blkp q = &t.quarterly;
  EXPECT_EQ(cmo_blk_paydate_to_int_paydate(&t.deal, q, 20050315, 1), 20050315) << "pays then";
  // April is period 4; the quarterly periods are 3, 6 and 9, so the search moves on to June and
  // returns the block's 15th in that month.
  EXPECT_EQ(cmo_blk_paydate_to_int_paydate(&t.deal, q, 20050425, 1), 20050615) << "next quarter";
  c.pay_every_per_date = 20050425;
  // The search works by period and then returns the block's day in the period found. So the
  // result, 15 April, can lie before the date passed in, 25 April.
  EXPECT_EQ(cmo_blk_paydate_to_int_paydate(&t.deal, q, 20050425, 0), 20050415)
      << "every period pays from the pay-every-period date";
  EXPECT_EQ(cmo_blk_paydate_to_int_paydate(&t.deal, q, 20050425, 1), 20050615)
      << "nominal only ignores it";
  c.pay_every_per_date = 0;
  // Period 4 is still no pay period, but period 5 now is one through termination, so the search
  // stops in May instead of going on to June.
  c.terminate_per = 5;
  EXPECT_EQ(cmo_blk_paydate_to_int_paydate(&t.deal, q, 20050425, 0), 20050515)
      << "the termination period pays";
  c.terminate_per = 0;
  // The redemption period alone does not make April pay interest; the flags decide. Flag value 1
  // lacks the needed bit, so the search passes April and ends at the quarterly June date.
  c.optredeem_per = 4;
  c.optredeem_flags = 1;
  EXPECT_EQ(cmo_blk_paydate_to_int_paydate(&t.deal, q, 20050425, 0), 20050615)
      << "redemption period without bit value 2";
  c.optredeem_flags = 2;
  EXPECT_EQ(cmo_blk_paydate_to_int_paydate(&t.deal, q, 20050425, 0), 20050415)
      << "redemption period with bit value 2";
  c.optredeem_per = 0;
  EXPECT_EQ(cm_blk_paydate_to_prev_int_paydate(&t.deal, q, 20050615), 20050315);
  // The step back is the block's own interval, not one deal period: three months before 15 March
  // 2005 is 15 December 2004, although the block has no payment there.
  EXPECT_EQ(cm_blk_paydate_to_prev_int_paydate(&t.deal, q, 20050315), 20041215)
      << "before the first pay date: one pay period earlier";
  EXPECT_EQ(cm_blk_paydate_to_prev_int_paydate(&t.deal, &t.monthly, 20050325), 20050225);
}

// The INTPAY_WHEN condition makes a period an interest period of the quarterly block (March, June,
// September) when it holds at that period: the current period reads the value cached at its
// start, any other period evaluates the condition there, and the clock is put back.
TEST(BlockDates, InterestPayWhenHoldsPeriodByPeriod) {
  BlockClock t;
  FormulaEnv formulas{t.env, &t.deal.ctx};
  blkp q = &t.quarterly;
  q->blk_intpay_when_expr = cm_pars_expr_str(&t.deal, "CURMONTH == 5");
  ASSERT_NE(q->blk_intpay_when_expr, nullptr);
  // The current period and the current date describe the same moment and are set together; the
  // checks at the end look at both, since evaluating the condition elsewhere has to move the
  // clock.
  t.deal.curper = 4;
  t.deal.curdate = 20050425;
  q->blk_intpay_when_val = 0.0; // the condition as evaluated at the start of period 4
  struct Case {
    int32_t period, nominal_only, pays;
    const char *reason;
  } cases[] = {
      {4, 0, 0, "the current period: the cached value, which does not hold"},
      {5, 0, 1, "a later period where the condition holds"},
      {5, 1, 0, "nominal pay periods only leave the condition out"},
      {7, 0, 0, "a later period where it does not"},
      {2, 0, 0, "an earlier period where it does not"},
      {6, 0, 1, "a nominal pay period whatever the condition"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(cm_block_pays_int_in_per(&t.deal, q, c.period, c.nominal_only,
                                       CMO_OPTREDEEM_INT_BIT),
              c.pays)
        << c.period << ": " << c.reason;
  // The walk tests one period after another. From April it reads the cached 0 for period 4, then
  // evaluates period 5 and stops. From July, periods 7 and 8 fail both the condition and the
  // quarterly grid, and period 9 is on the grid.
  struct Next {
    int32_t from, next;
    const char *reason;
  } next[] = {
      {20050425, 20050515, "from April: May, where the condition holds"},
      {20050625, 20050615, "from June: its own quarter"},
      {20050725, 20050915, "from July: past May, the next quarter"},
  };
  for (const Next &n : next)
    EXPECT_EQ(cmo_blk_paydate_to_int_paydate(&t.deal, q, n.from, 0), n.next) << n.reason;
  EXPECT_EQ(t.deal.curper, 4) << "the clock is put back";
  EXPECT_EQ(t.deal.curdate, 20050425);
  // Evaluated in April the condition is false, so a result of 1 for period 4 can come only from
  // the cached value.
  q->blk_intpay_when_val = 1.0; // held at the start of period 4, whatever it gives now
  EXPECT_EQ(cm_block_pays_int_in_per(&t.deal, q, 4, 0, CMO_OPTREDEEM_INT_BIT), 1)
      << "the cached value stands for the current period";
  EXPECT_EQ(cm_block_pays_int_in_per(&t.deal, q, 7, 0, CMO_OPTREDEEM_INT_BIT), 0)
      << "and for no other: at period 7 the condition does not hold";
  q->blk_intpay_when_val = 1e-6;
  EXPECT_EQ(cm_block_pays_int_in_per(&t.deal, q, 4, 0, CMO_OPTREDEEM_INT_BIT), 0)
      << "a value of 1e-5 or less is false";
  // The test frees the expression it parsed and clears the pointer, so the block does not keep the
  // address of freed memory when the fixture is torn down.
  free_expr_unlink(q->blk_intpay_when_expr);
  q->blk_intpay_when_expr = nullptr;
}

// The coupon-period test asked at any period (the statistics calendar, the redemption's last pay
// period, the reset grid's forced periods) evaluates INTPAY_WHEN at the period even at `curper`,
// where the cached test reads the value the period start left; its forced part leaves the
// nominal pay periods out.
TEST(BlockDates, CouponPeriodTestEvaluatesAtThePeriod) {
  BlockClock t;
  FormulaEnv formulas{t.env, &t.deal.ctx};
  blkp q = &t.quarterly;
  q->blk_intpay_when_expr = cm_pars_expr_str(&t.deal, "CURMONTH == 5");
  ASSERT_NE(q->blk_intpay_when_expr, nullptr);
  // The clock stands in May, where the condition holds. A cached value of 0 therefore contradicts
  // the evaluated one, and the first row can tell the two kinds of test apart.
  t.deal.curper = 5;
  t.deal.curdate = 20050525;
  // Each row gives the cached value, the period, and the results of the cached test, the evaluated
  // test and the forced part. Period 6 pays in both tests because it is on the quarterly grid (3,
  // 6, 9), so its forced result is 0.
  struct Case {
    double cached;
    int32_t period, cached_pays, pays_at, forced_at;
    const char *reason;
  } cases[] = {
      {0.0, 5, 0, 1, 1, "curper, cache unset: the condition holds in May"},
      {1.0, 4, 0, 0, 0, "another period: neither reads the cache"},
      {1.0, 7, 0, 0, 0, "a later period off the grid where it does not hold"},
      {0.0, 6, 1, 1, 0, "a nominal pay period: not a forced one"},
  };
  for (const Case &c : cases) {
    q->blk_intpay_when_val = c.cached;
    EXPECT_EQ(cm_block_pays_int_in_per(&t.deal, q, c.period, 0, CMO_OPTREDEEM_INT_BIT),
              c.cached_pays)
        << c.reason;
    EXPECT_EQ(cm_block_pays_int_at(&t.deal, q, c.period, CMO_OPTREDEEM_INT_BIT), c.pays_at)
        << c.reason;
    EXPECT_EQ(cm_block_int_forced_at(&t.deal, q, c.period, CMO_OPTREDEEM_INT_BIT), c.forced_at)
        << c.reason;
  }
  // This is the reverse of the first row: the cache says yes while the month is April, so
  // evaluating the condition has to give no.
  q->blk_intpay_when_val = 1.0;
  t.deal.curper = 4;
  t.deal.curdate = 20050425;
  EXPECT_EQ(cm_block_pays_int_at(&t.deal, q, 4, CMO_OPTREDEEM_INT_BIT), 0)
      << "a wrong cache at curper 4 does not make April a coupon period";
  EXPECT_EQ(t.deal.curper, 4) << "the clock is put back";
  EXPECT_EQ(t.deal.curdate, 20050425);
  free_expr_unlink(q->blk_intpay_when_expr);
  q->blk_intpay_when_expr = nullptr;
}

// Outside the period loop (the child deal's floater clamp while the deal is read) no period start
// has cached INTPAY_WHEN: the evaluated walk asks the condition at `curper` too, where the cached
// walk reads whatever value the block holds.
TEST(BlockDates, EvaluatedInterestPayDateIgnoresTheCache) {
  BlockClock t;
  FormulaEnv formulas{t.env, &t.deal.ctx};
  blkp q = &t.quarterly;
  q->blk_intpay_when_expr = cm_pars_expr_str(&t.deal, "CURMONTH == 5");
  ASSERT_NE(q->blk_intpay_when_expr, nullptr);
  t.deal.curper = 5;
  t.deal.curdate = 20050525;
  // In the first row the cached walk reads 0 at period 5 and goes on to the quarterly date in
  // June, while the evaluated walk stops in May. In the second row period 4 is not the current
  // one, so both walks evaluate it, pass it and stop at period 5.
  struct Case {
    double cached;
    int32_t from, cached_next, evaluated_next;
    const char *reason;
  } cases[] = {
      {0.0, 20050525, 20050615, 20050515, "cache unset, the condition holds in May"},
      {1.0, 20050425, 20050515, 20050515, "both agree when the cache is right"},
      {1.0, 20050725, 20050915, 20050915, "past curper the cache is never read"},
  };
  for (const Case &c : cases) {
    q->blk_intpay_when_val = c.cached;
    EXPECT_EQ(cmo_blk_paydate_to_int_paydate(&t.deal, q, c.from, 0), c.cached_next) << c.reason;
    EXPECT_EQ(cm_blk_paydate_to_int_paydate_evaluated(&t.deal, q, c.from), c.evaluated_next)
        << c.reason;
  }
  q->blk_intpay_when_val = 1.0;
  t.deal.curper = 4;
  t.deal.curdate = 20050425;
  EXPECT_EQ(cm_blk_paydate_to_int_paydate_evaluated(&t.deal, q, 20050425), 20050515)
      << "a wrong cache at curper 4 does not make April an interest period";
  // The same block and date give 15 April here, because the cached walk believes the 1 held for
  // period 4. The call above evaluates April, passes it and ends in May.
  EXPECT_EQ(cmo_blk_paydate_to_int_paydate(&t.deal, q, 20050425, 0), 20050415);
  EXPECT_EQ(t.deal.curper, 4) << "the clock is put back";
  free_expr_unlink(q->blk_intpay_when_expr);
  q->blk_intpay_when_expr = nullptr;
}

TEST(BlockDates, AccrualStartsAndIndexNeedDates) {
  BlockClock t;
  block delayed, dated, rolled;
  make_block(t, delayed, 20050125, 1);
  // A delay of 24 days takes the accrual start from 25 February back to 1 February, the 25th less
  // 24.
  delayed.blk_delay = 24;
  make_block(t, dated, 20050125, 1);
  dated.blk_dated_date = 20050101;
  businessday following;
  following.convention = BD_FOLLOWING;
  make_block(t, rolled, 20050125, 1);
  // The stage gets its own copy of the convention, while the block's current convention points to
  // the local variable, which has to outlive the calls below.
  rolled.blk_base_stage.stage_busday = std::make_unique<businessday>(following);
  rolled.blk_cur_busday = &following;
  struct Case {
    blkp b;
    int32_t paydate, bd_adjusted, expected;
    const char *reason;
  };
  const Case cases[] = {
      {&t.monthly, 20050325, 0, 20050225, "the previous pay date"},
      {&dated, 20050125, 0, 20050101, "first period: the dated date"},
      {&dated, 20050225, 0, 20050125, "later periods: the previous pay date"},
      {&delayed, 20050325, 0, 20050201, "delay 24: the previous pay date less 24 days"},
      {&rolled, 20050725, 0, 20050625, "unadjusted"},
      {&rolled, 20050725, 1, 20050627, "Saturday 25 June adjusted to Monday"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(cm_blk_paydate_to_accr_start_date(&t.deal, c.b, c.paydate, c.bd_adjusted, 1),
              c.expected)
        << c.reason;
  }
  EXPECT_EQ(cm_blk_paydate_to_idx_need_date(&t.deal, &t.monthly, 20050325, 0, 0), 20050225)
      << "IDX_DEAL_OFFSET 1: the accrual start";
  // The need date moves back by the offset less one month: offset 3 takes 25 February 2005 back
  // two months to 25 December 2004, and offset 1 leaves it at the accrual start.
  t.deal.clock.dci.dci_idx_deal_offset = 3;
  EXPECT_EQ(cm_blk_paydate_to_idx_need_date(&t.deal, &t.monthly, 20050325, 0, 0), 20041225)
      << "IDX_DEAL_OFFSET 3: two months earlier";
}

// For a monthly block in a monthly deal the result is the current period less (offset - 1) less
// the block's reset offset: 5 - 1 - 1 = 3 in the third check. When the block or the deal is
// quarterly, the period that contains the need date is taken instead.
TEST(BlockDates, IndexNeedPeriods) {
  BlockClock t;
  t.deal.curper = 5;
  t.deal.curdate = 20050525;
  EXPECT_EQ(cm_blk_curdate_to_idx_need_curper(&t.deal, &t.monthly), 5);
  t.deal.clock.dci.dci_idx_deal_offset = 2;
  EXPECT_EQ(cm_blk_curdate_to_idx_need_curper(&t.deal, &t.monthly), 4);
  t.monthly.blk_reset_offset = 1;
  EXPECT_EQ(cm_blk_curdate_to_idx_need_curper(&t.deal, &t.monthly), 3) << "less the offset";
  t.deal.clock.dci.dci_idx_deal_offset = 1;
  t.deal.curper = 6;
  t.deal.curdate = 20050625;
  EXPECT_EQ(cm_blk_curdate_to_idx_need_curper(&t.deal, &t.quarterly), 3)
      << "quarterly: the period of the need date (accrual from 15 March)";
  // Counting periods would give 6 here. The need date of 25 May lies in period 5, so the result
  // shows that the deal's interval alone switches the method, even for a monthly block.
  t.deal.clock.last_payrule_freq = 3;
  t.monthly.blk_reset_offset = 0;
  EXPECT_EQ(cm_blk_curdate_to_idx_need_curper(&t.deal, &t.monthly), 5)
      << "a quarterly deal takes the period of the need date (accrual from 25 May)";
}

TEST(BlockDates, AdjustedPayDatesAndTerminationPeriods) {
  BlockClock t;
  block late;
  make_block(t, late, 20050130, 1);
  businessday following;
  following.convention = BD_FOLLOWING;
  late.blk_base_stage.stage_busday = std::make_unique<businessday>(following);
  late.blk_cur_busday = &following;
  EXPECT_EQ(cmo_blk_date_to_bd_adj_paydate(&t.deal, &late, 20050410), 20050502)
      << "Saturday 30 April to Monday 2 May";
  EXPECT_EQ(cmo_blk_date_to_bd_adj_paydate(&t.deal, &late, 20050310), 20050330);
  // Only the month and the block's day count here. April is no pay period of the quarterly block,
  // yet its 15 April is returned, and without a convention it is not moved.
  EXPECT_EQ(cmo_blk_date_to_bd_adj_paydate(&t.deal, &t.quarterly, 20050410), 20050415);

  // The termination functions are given only the deal and a date, so the blocks have to be
  // reachable through the deal's list.
  t.deal.items.cmo_blkp_list = &t.monthly;
  t.monthly.blk_next = &late;
  struct Case {
    int32_t date, extend, period;
    uint8_t extension_off;
    const char *reason;
  };
  // The deal pays for June on the 25th, in period 6. The 27th lies after that but before the late
  // block's 30 June, so the deal runs one period longer, to 7. For 28 April the late block's date
  // has moved to 2 May, outside April, and the period stays 4.
  const Case cases[] = {
      {20050627, 1, 7, 0, "the late block pays on 30 June, after the 25th and the date"},
      {20050624, 0, 6, 0, "the date is not beyond the deal pay day"},
      {20050627, 0, 6, 1, "the deal switches the extension off"},
      {20050428, 0, 4, 0, "the late block's April date rolled into May"},
  };
  for (const Case &c : cases) {
    t.deal.clock.no_terminate_extension = c.extension_off;
    EXPECT_EQ(cm_need_extend_deal_terminate_curper(&t.deal, c.date), c.extend) << c.reason;
    EXPECT_EQ(cm_deal_terminate_date_to_curper(&t.deal, c.date), c.period) << c.reason;
  }
}

} // namespace
