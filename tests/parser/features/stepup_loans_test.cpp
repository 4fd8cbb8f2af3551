// STEPUP loans: the step in force next becomes the loan's ARM record (no index, margin 999, one
// reset at the step's month, periodic cap and floor the step's increment, no life cap); a loan
// past its last step stops being an ARM unless the deal keeps past schedules (closing-schedule
// case 2); a gross-rate formula is refused.
#include "parser/features/stepup_loans.h"

#include <gtest/gtest.h>

#include "parser/features/loan_feature_fixture.h"
#include "parser/front/expr_prepare.h"

namespace {

// Steps at months 36 and 60 (increments 0.5 and 0.75) on a loan of original term 360.
constexpr const char *kSteps = "0.5 36 NEXTSTEP 0.75 60";

TEST(StepupLoans, TheNextStepIsTheArmRecord) {
  const struct Case {
    int32_t wala;
    int8_t closing_case;
    bool arm;           // the loan keeps an ARM record
    int32_t ntill;      // months till the reset
    double cap;         // periodic cap and floor
    const char *why;
  } cases[] = {
      {40, 0, true, 21, 0.75, "aged 40: the step at 60, 60 - 40 + 1 months away"},
      {36, 0, true, 1, 0.5, "aged 36: the step at 36 is still due, next month"},
      {CMO_PI_UNSET_INT, 0, true, 37, 0.5, "no age: age 0 and the first step"},
      {70, 0, false, 0, 0.0, "aged 70: every step is past, the loan is fixed-rate"},
      {70, 2, true, -9, 0.75, "closing-schedule case 2 keeps the last step: 60 - 70 + 1"},
  };
  for (const Case &c : cases) {
    LoanLine l(kSteps);
    l.pip->pi_origterm = 360;
    l.pip->pi_pars_wala = 0;
    l.pip->pi_wala = c.wala;
    l.deal.closing_sched_case = c.closing_case;
    ASSERT_EQ(l.land([&] { cm_pars_loan_stepup(&l.deal, l.pip, 1); }), 0) << c.why << ": " << l.msg();
    if (c.wala == CMO_PI_UNSET_INT) {
      EXPECT_EQ(l.pip->pi_wala, 0) << c.why;
    }
    const pi_arm *a = l.pip->pi_armp;
    if (!c.arm) {
      EXPECT_EQ(a, nullptr) << c.why;
      continue;
    }
    ASSERT_NE(a, nullptr) << c.why;
    EXPECT_EQ(a->arm_stepup, 1) << c.why;
    ASSERT_EQ(a->arm_nsteps, 2) << c.why;
    EXPECT_EQ(a->arm_step_months[0], 36);
    EXPECT_EQ(a->arm_step_months[1], 60);
    EXPECT_DOUBLE_EQ(a->arm_step_coupons[1], 0.75);
    EXPECT_EQ(a->piarm_index_code, -1) << c.why;
    EXPECT_EQ(a->piarm_margin, 999.0) << c.why;
    EXPECT_EQ(a->piarm_ntill_intreset, c.ntill) << c.why;
    EXPECT_EQ(a->piarm_ntill_pmtreset, c.ntill) << c.why;
    EXPECT_EQ(a->piarm_intreset_freq, 9999) << c.why;
    EXPECT_EQ(a->piarm_pmtreset_freq, 9999) << c.why;
    EXPECT_EQ(a->piarm_life_cap, 99999.0) << c.why;
    EXPECT_DOUBLE_EQ(a->piarm_reset_cap, c.cap) << c.why;
    EXPECT_DOUBLE_EQ(a->piarm_reset_floor, c.cap) << c.why;
  }
}

// An update line's STEPUP (the merge pass) reuses the deal file's step-up record and replaces its
// schedule.
TEST(StepupLoans, ASecondScheduleReplacesTheFirst) {
  LoanLine l(kSteps);
  l.pip->pi_origterm = 360;
  l.pip->pi_pars_wala = 0;
  l.pip->pi_wala = 10;
  ASSERT_EQ(l.land([&] { cm_pars_loan_stepup(&l.deal, l.pip, 1); }), 0) << l.msg();
  l.set("1.25 120");
  ASSERT_EQ(l.land([&] { cm_pars_loan_stepup(&l.deal, l.pip, 0); }), 0) << l.msg();
  const pi_arm *a = l.pip->pi_armp;
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->arm_nsteps, 1);
  EXPECT_EQ(a->arm_step_months[0], 120);
  EXPECT_DOUBLE_EQ(a->piarm_reset_cap, 1.25);
  EXPECT_EQ(a->piarm_ntill_intreset, 111);
}

TEST(StepupLoans, GrossRateFormulaIsRefused) {
  LoanLine l(kSteps);
  l.serv().cmpiserv_expr_grossrate = cm_pars_expr_str(&l.deal, "5");
  EXPECT_NE(l.land([&] { cm_pars_loan_stepup(&l.deal, l.pip, 1); }), 0);
  EXPECT_EQ(l.head(), "STEPUP loans can't have gross rate formulas");
  EXPECT_EQ(l.pip->pi_armp, nullptr);
}

} // namespace
