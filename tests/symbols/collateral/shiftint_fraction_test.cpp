// The shifting-interest fraction of groups 0 and 1 of a small item model, monthly, paying on
// the first of the month. Schedule 1 is the deal's SHIFT% schedule with steps on the first of
// January: 0.9 up to 2025-01-01, 1.0 up to 2026-01-01, 0.7 up to 2027-01-01, 0.4 up to
// 2028-01-01, 0 after (a step's value holds from the day after the previous step up to its own
// date). Runs start on 2025-11-01, at 1.0. The REDUCE_WHEN formula of
// group 1 is one of two constant formulas the test swaps in per period: "1" passes, "0" fails.
#include "symbols/collateral/shiftint_fraction.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "deal/input/temp_buffers.h"
#include "deal/items/host_override.h"
#include "deal/items/item_model.h"
#include "expr/parseval.h"
#include "parser/front/expr_prepare.h"
#include "symbols/functions/group_family.h"

namespace {

using ::testing::HasSubstr;

constexpr int32_t kShiftSchedType = 9160;

struct ShiftDeal : ItemModel {
  exprp pass = nullptr, fail = nullptr;
  schedp sched = nullptr;
  ShiftDeal() : ItemModel("", 10) {
    add_group(0, "G0");
    add_group(1, "SENIOR");
    deal.clock.clock_months = 1;
    sched = add_sched(1, "SHIFT%", 0);
    sched->s_type = kShiftSchedType;
    sched->s_dates = {20250101, 20260101, 20270101, 20280101};
    sched->s_values = {0.9, 1.0, 0.7, 0.4};
    deal.v_groups[0]->shiftint_sched = 1;
    pass = formula("1");
    fail = formula("0");
  }
  ~ShiftDeal() {
    // The group teardown releases the formula left in the group; the test releases the other.
    char *&held = g1().sect.grp_reduce_when_expr;
    for (exprp e : {pass, fail})
      if (reinterpret_cast<char *>(e) != held) free_expr_unlink(e);
  }
  exprp formula(const char *text) {
    exprp e = cm_pars_expr_str(&deal, text);
    cm_free_active_tmpbuffs(&deal);
    return e;
  }
  group &g1() { return *deal.v_groups[1]; }
  void reduce_when(uint8_t mode, uint8_t failval) {
    g1().sect.grp_reduce_when_kind = mode;
    g1().sect.grp_reduce_when_failval = failval;
    g1().sect.grp_reduce_when_expr = reinterpret_cast<char *>(fail);
  }
  // A payment-rule pass at the date: the group's formula, when it has one, passes or fails;
  // then SHIFT% of group 1.
  double pass_at(int32_t date, bool passes, int *jump) {
    deal.curdate = date;
    ++deal.curper;
    cm_shiftint_new_pass(&deal);
    if (char *&held = g1().sect.grp_reduce_when_expr)
      held = reinterpret_cast<char *>(passes ? pass : fail);
    double v = -1;
    *jump = land([&] { v = cm_shiftint_frac(&deal, 1); });
    return v;
  }
};

struct Step {
  int32_t date;
  bool passes;
  double frac;
  const char *reason;
};

void run_steps(ShiftDeal &d, const std::vector<Step> &steps, const char *what) {
  int jump = 0;
  d.deal.curdate = 20251101;
  cm_shiftint_run_start(&d.deal);
  for (const Step &s : steps) {
    EXPECT_DOUBLE_EQ(d.pass_at(s.date, s.passes, &jump), s.frac)
        << what << " at " << s.date << ": " << s.reason;
    EXPECT_EQ(jump, 0) << what << ": " << d.msg();
  }
}

} // namespace

// The test modes and fail values across the step of 2026-01-01 and the months around it.
TEST(ShiftintFraction, TestModesAndFailValues) {
  struct Case {
    uint8_t mode, failval;
    std::vector<Step> steps;
    const char *what;
  } cases[] = {
      {CMO_REDUCE_SCHEDULE, CMO_FAILVAL_PRIOREND,
       {{20251201, true, 1.0, "the run starts at the schedule's 1.0; no step before"},
        {20260101, true, 1.0, "a step date itself tests nothing"},
        {20260201, true, 0.7, "the payment after the step tests and passes: 0.7"},
        {20260301, false, 0.7, "no test in the months between steps"}},
       "SCHEDULE, passing"},
      {CMO_REDUCE_SCHEDULE, CMO_FAILVAL_PRIOREND,
       {{20251201, false, 1.0, "no test"},
        {20260101, false, 1.0, "the step date keeps 1.0 as the prior end"},
        {20260201, false, 1.0, "failed: the prior end"},
        {20260301, true, 1.0, "a passing formula is not asked until the next step"}},
       "SCHEDULE, failing to the prior end"},
      {CMO_REDUCE_SLIPPERY, CMO_FAILVAL_100PCT,
       {{20260201, true, 0.7, "tested every period"},
        {20260301, false, 1.0, "failed: 100%"},
        {20260401, true, 0.7, "passes again"}},
       "SLIPPERY"},
      {CMO_REDUCE_SLIPPERY, CMO_FAILVAL_SCHEDULE,
       {{20260201, true, 0.7, "passes"},
        {20260301, false, 1.0, "failed: the value of the last step before the date"},
        {20270201, false, 0.7, "a year on the last step before is 2027-01-01's 0.7"}},
       "SLIPPERY to the step before"},
      {CMO_REDUCE_SLIPPERY, CMO_FAILVAL_NOCHANGE,
       {{20260201, true, 0.7, "passes"},
        {20270201, false, 0.7, "failed: unchanged, though the schedule is at 0.4"},
        {20270301, true, 0.4, "passes: the schedule's value"}},
       "SLIPPERY, no change"},
      {CMO_REDUCE_STICKY_FAIL, CMO_FAILVAL_NOCHANGE,
       {{20260201, false, 1.0, "fails and sticks"},
        {20260301, true, 1.0, "stuck: not tested"},
        {20270101, true, 1.0, "stuck on the next step date too"},
        {20270201, true, 0.4, "the payment after the step clears it and tests again"}},
       "STICKY_FAIL"},
      {CMO_REDUCE_STICKY_PASS, CMO_FAILVAL_100PCT,
       {{20260201, false, 1.0, "fails: tested again next period"},
        {20260301, true, 0.7, "passes and sticks"},
        {20260401, false, 0.7, "stuck: the failure is not seen"}},
       "STICKY_PASS"},
  };
  for (const Case &c : cases) {
    ShiftDeal d;
    d.reduce_when(c.mode, c.failval);
    run_steps(d, c.steps, c.what);
  }
}

// A formula value must exceed 1e-5 to pass.
TEST(ShiftintFraction, PassesAboveTheThreshold) {
  struct Case {
    const char *formula;
    double frac;
  } cases[] = {{"0.00001", 1.0}, {"0.0000100001", 0.7}};
  for (const Case &c : cases) {
    ShiftDeal d;
    d.reduce_when(CMO_REDUCE_SLIPPERY, CMO_FAILVAL_100PCT);
    exprp e = d.formula(c.formula);
    d.deal.curdate = 20260201;
    cm_shiftint_run_start(&d.deal);
    d.g1().sect.grp_reduce_when_expr = reinterpret_cast<char *>(e);
    double v = -1;
    EXPECT_EQ(d.land([&] { v = cm_shiftint_frac(&d.deal, 1); }), 0) << d.msg();
    EXPECT_DOUBLE_EQ(v, c.frac) << c.formula;
    d.g1().sect.grp_reduce_when_expr = reinterpret_cast<char *>(d.fail);
    free_expr_unlink(e);
  }
}

// Every reader of a pass sees the value of its first read: the formula is not asked again,
// even when it would now answer otherwise. A new pass asks it.
TEST(ShiftintFraction, OneValueAPass) {
  ShiftDeal d;
  d.reduce_when(CMO_REDUCE_SLIPPERY, CMO_FAILVAL_100PCT);
  d.deal.curdate = 20260201;
  cm_shiftint_run_start(&d.deal);
  int jump = 0;
  EXPECT_DOUBLE_EQ(d.pass_at(20260201, true, &jump), 0.7);
  d.g1().sect.grp_reduce_when_expr = reinterpret_cast<char *>(d.fail);
  EXPECT_DOUBLE_EQ(cm_shiftint_frac(&d.deal, 1), 0.7) << "the same pass";
  EXPECT_EQ(d.g1().shiftint.last_test, CMO_SHIFT_TEST_PASSED);
  cm_shiftint_new_pass(&d.deal);
  EXPECT_DOUBLE_EQ(cm_shiftint_frac(&d.deal, 1), 1.0) << "a new pass tests again";
  EXPECT_EQ(d.g1().shiftint.last_test, CMO_SHIFT_TEST_FAILED);
}

// Without REDUCE_WHEN, or on and before the first step, the fraction is the schedule's value
// (a failing test of FAILVAL_100PCT would give 1.0); a group without a schedule of its own reads
// group 0's.
TEST(ShiftintFraction, ScheduleValueWithoutATest) {
  struct Case {
    int32_t date;
    bool with_test;
    double frac;
  } cases[] = {
      {20240601, false, 0.9}, {20260201, false, 0.7}, {20270601, false, 0.4},
      {20280201, false, 0.0}, {20250101, true, 0.9}, {20241201, true, 0.9},
  };
  for (const Case &c : cases) {
    ShiftDeal d;
    if (c.with_test) d.reduce_when(CMO_REDUCE_SLIPPERY, CMO_FAILVAL_100PCT);
    int jump = 0;
    EXPECT_DOUBLE_EQ(d.pass_at(c.date, false, &jump), c.frac) << c.date;
    EXPECT_EQ(jump, 0) << d.msg();
  }
}

// A user step-down replaces the schedule on every call: 70 in the current period gives 0.70,
// a period beyond its last gives 0.
TEST(ShiftintFraction, UserStepdown) {
  ShiftDeal d;
  d.g1().shiftint.user_stepdown = {100, 90, 70, 50};
  d.g1().shiftint.user_stepdown_last = 2;
  struct Case {
    int32_t per;
    double frac;
  } cases[] = {{1, 0.9}, {2, 0.7}, {3, 0.0}};
  for (const Case &c : cases) {
    d.deal.curper = c.per;
    EXPECT_DOUBLE_EQ(cm_shiftint_frac(&d.deal, 1), c.frac) << "period " << c.per;
  }
}

// The run's start: a given initial state, else the value of the SHIFT% schedule (the deal's
// first) at the current date, else 1.0.
TEST(ShiftintFraction, RunStart) {
  ShiftDeal d;
  d.deal.curdate = 20260601;
  cmo_shiftint_state &given = d.deal.v_groups[0]->shiftint;
  given.init_frac = 0.55;
  given.init_prior_end = 0.6;
  given.init_stuck = 1;
  cm_shiftint_run_start(&d.deal);
  EXPECT_DOUBLE_EQ(given.frac, 0.55);
  EXPECT_DOUBLE_EQ(given.prior_end, 0.6);
  EXPECT_EQ(given.stuck, 1);
  const cmo_shiftint_state &g1 = d.g1().shiftint;
  EXPECT_DOUBLE_EQ(g1.frac, 0.7) << "the schedule at the current date";
  EXPECT_DOUBLE_EQ(g1.prior_end, 0.7);
  EXPECT_EQ(g1.last_test, CMO_SHIFT_NOT_TESTED);
  ItemModel::set_name(d.sched->s_name, "OTHER");
  cm_shiftint_run_start(&d.deal);
  EXPECT_DOUBLE_EQ(g1.frac, 1.0) << "the first schedule is no SHIFT% schedule";
}

// In the run's first period a host that supplies it itself fails the test without the formula.
TEST(ShiftintFraction, HostFirstPeriodFailsTheTest) {
  ShiftDeal d;
  d.reduce_when(CMO_REDUCE_SLIPPERY, CMO_FAILVAL_100PCT);
  cmo_host_override host{nullptr};
  host.first_period = 1;
  d.deal.host_override = &host;
  d.deal.clock.startper = 1;
  d.deal.curdate = 20260201;
  cm_shiftint_run_start(&d.deal);
  int jump = 0;
  EXPECT_DOUBLE_EQ(d.pass_at(20260201, true, &jump), 1.0) << "period 1 is the start period";
  EXPECT_DOUBLE_EQ(d.pass_at(20260301, true, &jump), 0.7) << "later periods test";
  d.deal.host_override = nullptr;
}

TEST(ShiftintFraction, EvalForTheRulesAndErrors) {
  ShiftDeal d;
  d.deal.v_groups[0]->shiftint_sched = 0;
  d.g1().shiftint.frac = 0.3;
  double v = -1;
  EXPECT_EQ(d.land([&] { v = cm_eval_shiftint_frac(&d.deal, 1); }), 0) << d.msg();
  EXPECT_DOUBLE_EQ(v, 0.0) << "no SHIFT% schedule: 0 for the rules";
  EXPECT_DOUBLE_EQ(d.g1().shiftint.frac, 1.0) << "and the whole fraction";
  EXPECT_EQ(cm_has_shiftint_sched(&d.deal, 1, 1), 0);

  struct Case {
    int32_t groupno;
    uint8_t mode, failval;
    int32_t sched;
    const char *message;
  } cases[] = {
      {1, CMO_REDUCE_SLIPPERY, CMO_FAILVAL_100PCT, 0,
       "For deal D1 group #1 (\"SENIOR\")  \"SHIFT%\" schedule is not found"},
      {1, CMO_REDUCE_SLIPPERY, CMO_FAILVAL_100PCT, 3, "Bad schedule # 3."},
      {1, 7, CMO_FAILVAL_100PCT, 1, "CM_SHIFTINT_FRAC: bad testwhen, 7"},
      {1, CMO_REDUCE_SLIPPERY, 9, 1, "CM_SHIFTINT_FRAC: bad failval, 9"},
      {4, CMO_REDUCE_SLIPPERY, CMO_FAILVAL_100PCT, 1, "can't find GROUP# 4"},
  };
  for (const Case &c : cases) {
    ShiftDeal e;
    e.deal.deal_name = "D1";
    e.reduce_when(c.mode, c.failval);
    e.deal.v_groups[0]->shiftint_sched = c.sched;
    e.deal.curdate = 20260201;
    EXPECT_NE(e.land([&] { cm_shiftint_frac(&e.deal, c.groupno); }), 0) << c.message;
    EXPECT_THAT(e.msg(), HasSubstr(c.message));
  }
}
