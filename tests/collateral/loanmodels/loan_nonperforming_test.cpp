// Non-performing loans through the per-period loan callback: the mode and withheld interest a
// run starts from (set-up), the periods the loan pays nothing while its interest grows in the
// accumulator, and the cure that pays the accumulator back. Amounts are worked out in the cases.
#include <gtest/gtest.h>

#include "api/ocmo_cfassum.h"
#include "collateral/loanmodels/loan_cb_fixture.h"
#include "parser/lexer/keywords.h"

namespace {

// The set-up's mode: a marked loan is non-performing with the interest its line deferred
// already, unless the scenario cures every non-performing loan.
TEST(NonPerformingSetup, ModeAndAccumulatorOfTheRun) {
  struct Case {
    const char *why;
    int32_t marker, cure;
    uint8_t mode;
    double rate;
  } cases[] = {
      {"a performing loan clears what an earlier run left", 0, 0, 0, 0.0},
      {"marked: non-performing with its deferred interest", 1, 0, 1, 5.0},
      {"DEFERRING is marked the same way", 3, 0, 1, 5.0},
      {"the scenario's cure 1: cured", 1, 1, 2, 0.0},
      {"the scenario's cure 2: cured under the second treatment", 1, 2, 4, 0.0},
      {"another cure code keeps the loan non-performing", 1, 7, 1, 5.0},
      {"a cure of a performing loan changes nothing", 0, 1, 0, 0.0},
  };
  for (const Case &k : cases) {
    LoanDeal d;
    d.serv.cmpiserv_non_performing = k.marker;
    d.serv.cmpiserv_nonperf_deferint = 5.0;
    d.cfa.cfa_cure_non_performing = k.cure;
    d.f().w_non_performing = 1;
    d.f().w_nonperf_rate = 7.0;
    ASSERT_EQ(d.call(USER_1PER_FCN_INIT, 0), 0) << k.why << ": " << d.msg();
    EXPECT_EQ(d.f().w_non_performing, k.mode) << k.why;
    EXPECT_DOUBLE_EQ(d.f().w_nonperf_rate, k.rate) << k.why;
  }
}

// A loan marked with 5 of deferred interest on a balance of 1,000: periods 1 and 2 project
// interest 10 and principal 50, and pay nothing; the accumulator grows by the period's
// interest ratio (1%) and takes the interest: 5 x 1.01 + 10 = 15.05, then 15.05 x 1.01 + 10 =
// 25.2005. Cured in period 3, it pays 25.2005 x (10 / 1,000 + 1) = 25.452505 on top of that
// period's own interest.
TEST(NonPerformingRun, WithheldInterestComesBackWithTheCure) {
  LoanDeal d;
  d.serv.cmpiserv_non_performing = 1;
  d.serv.cmpiserv_nonperf_deferint = 5.0;
  double *interest = d.block_vector(&mb::mb_vinterest, 10.0);
  double *principal = d.block_vector(&mb::mb_vprincipal, 50.0);
  double *cash = d.block_vector(&mb::mb_vcashflow, 60.0);
  double *sched = d.block_vector(&mb::mb_vschedprincipal, 50.0);
  d.block_vector(&mb::mb_vbalance, 1000.0);
  ASSERT_EQ(d.call(USER_1PER_FCN_INIT, 0), 0) << d.msg();
  const double after[] = {0, 15.05, 25.2005};
  for (int16_t p = 1; p <= 2; ++p) {
    ASSERT_EQ(d.call(USER_1PER_FCN_CURPER_END, p), 0) << d.msg();
    EXPECT_DOUBLE_EQ(cash[p], 0.0) << p;
    EXPECT_DOUBLE_EQ(interest[p], 0.0) << p;
    EXPECT_DOUBLE_EQ(principal[p], 0.0) << p;
    EXPECT_DOUBLE_EQ(sched[p], 0.0) << p;
    EXPECT_NEAR(d.f().w_nonperf_rate, after[p], 1e-12) << p;
  }
  d.f().w_non_performing = 4; // the period start's cure by flag 2
  d.m().wad_prevbal = 1000.0;
  ASSERT_EQ(d.call(USER_1PER_FCN_CURPER_END, 3), 0) << d.msg();
  EXPECT_NEAR(interest[3], 10.0 + 25.452505, 1e-12);
  EXPECT_NEAR(cash[3], 60.0 + 25.452505, 1e-12);
  EXPECT_DOUBLE_EQ(principal[3], 50.0);
  EXPECT_DOUBLE_EQ(d.f().w_nonperf_rate, 0.0) << "released once";
  ASSERT_EQ(d.call(USER_1PER_FCN_CURPER_END, 4), 0) << d.msg();
  EXPECT_DOUBLE_EQ(interest[4], 10.0) << "nothing left to release";
}

// A cure with haircut 0.02 on a beginning balance of 1,000 in a whole-loan deal books 20 of
// principal loss, takes back the period start's 0.1 of the cure count, and the mode becomes
// cured; a scenario without haircut books no loss.
TEST(NonPerformingRun, CureWithHaircutInAWholeLoanDeal) {
  for (double haircut : {0.02, 0.0}) {
    LoanDeal d;
    d.deal.run.deal_category = CMO_CATEGORY_WL;
    d.serv.cmpiserv_non_performing = 1;
    d.block_vector(&mb::mb_vinterest, 10.0);
    d.block_vector(&mb::mb_vprincipal, 50.0);
    d.block_vector(&mb::mb_vcashflow, 60.0);
    d.block_vector(&mb::mb_vbalance, 1000.0);
    double *loss = d.block_vector(&mb::mb_vlossprincipal, 0.0);
    ASSERT_EQ(d.call(USER_1PER_FCN_INIT, 0), 0) << d.msg();
    d.cfa.cfa_cure_non_performing_haircut_frac = haircut;
    d.f().w_non_performing = 3;
    d.f().w_cure_count = haircut > 0 ? 0.1 : 0.0;
    d.m().wad_prevbal = 1000.0;
    ASSERT_EQ(d.call(USER_1PER_FCN_CURPER_END, 2), 0) << d.msg();
    EXPECT_NEAR(loss[2], 1000.0 * haircut, 1e-12) << haircut;
    EXPECT_EQ(d.f().w_non_performing, 2) << haircut;
    EXPECT_NEAR(d.f().w_cure_count, 0.0, 1e-15) << haircut;
  }
}

} // namespace
