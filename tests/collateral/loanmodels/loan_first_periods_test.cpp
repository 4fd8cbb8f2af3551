// The period-end steps around a loan's first payment and its interest-rate swap: the swapped
// interest in place of the coupon's (INTRATESWAP), and the interest of an odd first period held
// back and paid with the first payment (FIRST_PAYDATE). Amounts are worked out in the cases:
// without a day count of its own a loan accrues 30/360, so a month's fraction of a rate r is
// r / 1200.
#include <gtest/gtest.h>

#include <vector>

#include "collateral/loanmodels/loan_cb_fixture.h"
#include "collateral/loanmodels/loan_first_periods.h"
#include "expr/parseval.h"
#include "parser/front/expr_prepare.h"

namespace {

struct SwapDeal : LoanDeal {
  exprp swap = nullptr;
  double *interest, *cash, *balance, *optimal, *optimal_premod;
  explicit SwapDeal(const char *rate) {
    interest = block_vector(&mb::mb_vinterest, 6.0);
    cash = block_vector(&mb::mb_vcashflow, 20.0);
    balance = block_vector(&mb::mb_vbalance, 1200.0);
    optimal = block_vector(&mb::mb_voptimalinterest, 6.0);
    optimal_premod = block_vector(&mb::mb_voptimalinterest_premod, 6.0);
    if (rate) swap = serv.cmpiserv_expr_intrateswap = cm_pars_expr_str(&deal, rate);
    f().w_gross_rate = 6.0;
    f().w_gross_mrate = 6.0 / 1200;
  }
  ~SwapDeal() {
    serv.cmpiserv_expr_intrateswap = nullptr;
    if (swap) free_expr_unlink(swap);
  }
};

// The swap adds (swapped fraction - coupon fraction) x the balance the period started from to
// the interest, the cash flow and both optimal-interest entries of the period.
TEST(InterestRateSwap, PeriodEndPaysTheSwappedInterest) {
  struct Case {
    const char *why;
    const char *rate;
    int16_t per;
    double start_balance; // entry per - 1 (entry 0 in period 1)
    double extra;
  } cases[] = {
      {"swap rate equal to the coupon changes nothing", "6", 2, 1200, 0.0},
      {"3 against a coupon of 6 on 1,200: 3/1200 - 6/1200 of 1,200", "3", 2, 1200, -3.0},
      {"a swap above the coupon pays more: 9 on 2,400 in period 3", "9", 3, 2400, 6.0},
      {"period 1 reads the start balance of entry 0", "3", 1, 2400, -6.0},
      {"a formula rate: 2 + 2.5", "2 + 2.5", 2, 1200, -1.5},
  };
  for (const Case &k : cases) {
    SwapDeal d(k.rate);
    d.balance[k.per - 1] = k.start_balance;
    ASSERT_EQ(d.call(USER_1PER_FCN_CURPER_END, k.per), 0) << k.why << ": " << d.msg();
    EXPECT_NEAR(d.interest[k.per], 6.0 + k.extra, 1e-12) << k.why;
    EXPECT_NEAR(d.cash[k.per], 20.0 + k.extra, 1e-12) << k.why;
    EXPECT_NEAR(d.optimal[k.per], 6.0 + k.extra, 1e-12) << k.why;
    EXPECT_NEAR(d.optimal_premod[k.per], 6.0 + k.extra, 1e-12) << k.why;
    EXPECT_DOUBLE_EQ(d.interest[k.per + 1], 6.0) << k.why << ": other periods untouched";
  }
}

// The swap runs before the interest held ahead of the next payment, so a swapped loan also pays
// no interest before it: the swap takes 3 off the coupon's 6, and the 3 left are held, so the
// cash flow loses 6 in all.
TEST(InterestRateSwap, SwappedInterestIsHeldBeforeTheNextPayment) {
  SwapDeal d("3");
  d.serv.cmpiserv_nextpay_mos = 4;
  ASSERT_EQ(d.call(USER_1PER_FCN_CURPER_END, 2), 0) << d.msg();
  EXPECT_DOUBLE_EQ(d.interest[2], 0.0);
  EXPECT_DOUBLE_EQ(d.cash[2], 20.0 - 3.0 - 3.0);
  EXPECT_DOUBLE_EQ(d.optimal[2], 0.0);
}

// A loan without a swap, or without a servicing record, keeps the calculator's interest.
TEST(InterestRateSwap, LoanWithoutSwapIsUntouched) {
  for (bool record : {true, false}) {
    SwapDeal d(nullptr);
    if (!record) d.loan.pl.pi_cmpiservp = nullptr;
    ASSERT_EQ(d.call(USER_1PER_FCN_CURPER_END, 2), 0) << d.msg();
    EXPECT_DOUBLE_EQ(d.interest[2], 6.0) << record;
    EXPECT_DOUBLE_EQ(d.cash[2], 20.0) << record;
  }
}

// With a first payment in period 3 the interest of periods 1 and 2 (10 and 11) is held, their
// cash flow loses it and their optimal interest is 0; period 3 pays 12 + 21; period 4 is
// untouched.
TEST(OddFirstPeriod, InterestBeforeTheFirstPaymentIsPaidWithIt) {
  LoanDeal d;
  d.serv.cmpiserv_firstpay_mos = 3;
  double *interest = d.block_vector(&mb::mb_vinterest, 0.0);
  double *cash = d.block_vector(&mb::mb_vcashflow, 30.0);
  double *optimal = d.block_vector(&mb::mb_voptimalinterest, 9.0);
  double *premod = d.block_vector(&mb::mb_voptimalinterest_premod, 9.0);
  for (int32_t p = 1; p <= 4; ++p) interest[p] = 9.0 + p;
  ASSERT_EQ(d.call(USER_1PER_FCN_INIT, 0), 0) << d.msg();
  for (int16_t p = 1; p <= 4; ++p) ASSERT_EQ(d.call(USER_1PER_FCN_CURPER_END, p), 0) << d.msg();
  struct Expect {
    double interest, cash, optimal;
  } want[] = {{0, 0, 0}, {0, 20, 0}, {0, 19, 0}, {33, 51, 9}, {13, 30, 9}};
  for (int32_t p = 1; p <= 4; ++p) {
    EXPECT_DOUBLE_EQ(interest[p], want[p].interest) << "period " << p;
    EXPECT_DOUBLE_EQ(cash[p], want[p].cash) << "period " << p;
    EXPECT_DOUBLE_EQ(optimal[p], want[p].optimal) << "period " << p;
    EXPECT_DOUBLE_EQ(premod[p], want[p].optimal) << "period " << p;
  }
}

// A new run's set-up starts the held amount from 0, so a rerun of the loan pays only its own
// periods' interest in the first-payment period.
TEST(OddFirstPeriod, EachRunStartsWithNothingHeld) {
  LoanDeal d;
  d.serv.cmpiserv_firstpay_mos = 2;
  double *interest = d.block_vector(&mb::mb_vinterest, 5.0);
  d.block_vector(&mb::mb_vcashflow, 5.0);
  for (int run = 0; run < 2; ++run) {
    ASSERT_EQ(d.call(USER_1PER_FCN_INIT, 0), 0) << d.msg();
    interest[1] = interest[2] = 5.0;
    ASSERT_EQ(d.call(USER_1PER_FCN_CURPER_END, 1), 0) << d.msg();
    ASSERT_EQ(d.call(USER_1PER_FCN_CURPER_END, 2), 0) << d.msg();
    EXPECT_DOUBLE_EQ(interest[2], 10.0) << "run " << run;
  }
}

} // namespace
