// Step-up loans: the step of the loan's schedule that begins at its age, the coupon reset that
// the step sets up (checked through the calculator's own reset), and the period start (code 1)
// that takes a step's servicing increment into the servicing fraction.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "collateral/calculator/arm_resets.h"
#include "collateral/loanmodels/loan_cb_fixture.h"

namespace {

using ::testing::StartsWith;

// Steps at loan ages 36 (+0.5, servicing +0.1) and 60 (-0.25, servicing 0) on a 6 percent loan
// with its step due in the period.
struct StepDeal : LoanDeal {
  pi_arm arm{};
  std::vector<int32_t> months{36, 60};
  std::vector<double> coupons{0.5, -0.25};
  std::vector<double> servs{0.1, 0.0};
  explicit StepDeal(int32_t level = 0) : LoanDeal(level) {
    arm.arm_stepup = 1;
    arm.arm_nsteps = 2;
    arm.arm_step_months = months.data();
    arm.arm_step_coupons = coupons.data();
    arm.arm_step_servs = servs.data();
    loan.pl.pi_armp = &arm;
    f().w_gross_rate = 6.0;
    f().w_serv_rate = 0.25;
    f().w_arm_first_cap = 1.0;
    f().w_arm_first_flag = 1;
    f().w_remterm = 120;
  }
  ~StepDeal() { loan.pl.pi_armp = nullptr; }
  int32_t step_at(int32_t age) {
    int32_t r = -2;
    land([&] { r = cm_mb_user_cur_stepup(&deal, &loan.pl, &loan.w, age); });
    return r;
  }
};

// The step whose month is the age before the period; a schedule that skips the age gives the
// next later step (none past the last) and is reported at any positive checking level.
TEST(StepUp, CurrentStep) {
  struct Case {
    int32_t age, step;
    bool reported;
  } cases[] = {{37, 0, false}, {61, 1, false}, {40, 1, true}, {70, -1, true}, {1, 0, true}};
  for (const Case &c : cases) {
    StepDeal quiet(0);
    EXPECT_EQ(quiet.step_at(c.age), c.step) << c.age;
    EXPECT_EQ(quiet.msg(), "") << "checking level 0 reports nothing";
    StepDeal checked(1);
    checked.step_at(c.age);
    if (c.reported)
      EXPECT_THAT(checked.msg(), StartsWith("CFCORE BUG: Deal DEFDEAL stepup loan L1 wala "
                                            "mismatched in MBSCALC(1) at per 1"))
          << c.age;
    else
      EXPECT_EQ(checked.msg(), "") << c.age;
  }
  StepDeal ended;
  ended.f().w_per = 121;
  EXPECT_EQ(ended.step_at(37), -1) << "past the loan's term";
}

// The step's reset moves the coupon by the step exactly, whatever the first-reset cap and the
// index, and the next reset falls on the next step; the last step resets no more.
TEST(StepUp, TheStepsResetMovesTheCouponByTheStep) {
  struct Case {
    int32_t step;
    double coupon;
    int16_t next_reset;
  } cases[] = {{0, 6.5, 24}, {1, 5.75, 9999}};
  for (const Case &c : cases) {
    StepDeal d;
    cm_mb_user_stepup_loan_setup(&d.deal, &d.loan.pl, &d.loan.w, c.step);
    EXPECT_EQ(d.f().w_rate_reset_int, c.next_reset) << c.step;
    EXPECT_DOUBLE_EQ(mbs_index_to_rate(&d.loan.block, 6.0, 3.2), c.coupon) << c.step;
  }
}

// At the period start (code 1) of a due step (age 37: the step of month 36) the step's servicing
// increment raises the servicing rate for the fraction and the reset is set to the step; a
// period without a reset due leaves the loan's terms.
TEST(StepUp, PeriodStartOfADueStep) {
  for (int16_t countdown : {1, 5}) {
    StepDeal d;
    d.f().w_age = 30;
    d.f().w_rate_reset_per = countdown;
    d.f().w_arm_margin = 2.0;
    ASSERT_EQ(d.call(USER_1PER_FCN_CURPER_START, 7), 0) << d.msg();
    const bool due = countdown == 1;
    EXPECT_DOUBLE_EQ(d.f().w_serv_rate, due ? 0.35 : 0.25) << countdown;
    EXPECT_NEAR(d.f().w_serv_mrate, (due ? 0.35 : 0.25) / 1200, 1e-15) << countdown;
    EXPECT_DOUBLE_EQ(d.f().w_arm_margin, due ? 999.0 : 2.0) << countdown;
    EXPECT_EQ(d.f().w_rate_reset_int, due ? 24 : 0) << countdown;
  }
}

} // namespace
