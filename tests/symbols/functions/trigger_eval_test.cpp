// Trigger evaluation on the trigger "OC" of the STAGETRIG deal (test value the deal period,
// target 8, LOPASS): the answers of TRIGGER from hand-set trigger values, the once-per-period
// computation and the no-recalculation switch, the DELAY_MONTH look-back and the FAIL_PERIODS and
// PASS_PERIODS walks over the history of RAW_TRIGVAL.
#include "symbols/functions/trigger_eval.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/handle/opened_deal.h"
#include "deal/items/triggers.h"
#include "deal/runstate/period_run_fields.h"
#include "support/taking_trap.h"

namespace {

const std::string kDirs =
    std::string(OCMO_TEST_DATA) + "/payment/stages " + std::string(OCMO_TEST_DATA) + "/payment/stages";

struct TriggerDeal {
  OpenedDeal d{"STAGETRIG", kDirs};
  cmop deal = nullptr;
  cmo_trigger *t = nullptr;
  TriggerDeal() {
    if (!d.h) return;
    deal = d.deal();
    t = cm_trigno_p(deal, 1);
  }
  // The trigger's values as computed for the current period.
  void set(double test, double target, double trig, int32_t effective) {
    t->trig_testval = test;
    t->trig_targetval = target;
    t->trig_trigval = trig;
    t->trig_effective = effective;
    t->trig_last_per = deal->curper;
  }
  double ask(int32_t item, int32_t a3 = 0) { return cm_eval_fcn_trigger(deal, 1, item, a3, 0, -1); }
};

TEST(TriggerEval, AnswersFromTheValuesOfThePeriod) {
  struct Case {
    double test, target, trig, orig_test, orig_target;
    int32_t effective, zero_fails, item;
    double expected;
    const char *what;
  } cases[] = {
      {3, 2, 1, 5, 1, 1, 0, CMO_TRIG_HIDIFF, 0.25, "(3-2)/(5-1)"},
      {1, 3, 1, 0, 4, 1, 0, CMO_TRIG_LODIFF, 0.5, "ORIG_TESTVAL 0: the denominator is -4"},
      {1, 3, 1, 2, 6, 1, 0, CMO_TRIG_LODIFF, 0.5, "(1-3)/(2-6)"},
      {1e12 + 0.5, 1e12, 1, 5, 1, 1, 0, CMO_TRIG_HIDIFF, 0.0, "a difference below 1e-12 of the test value"},
      {3, 2, 1, 5, 1, 1, 0, CMO_TRIG_HIPASS, 1.0, "above the target"},
      {2, 3, 1, 5, 1, 1, 0, CMO_TRIG_HIPASS, -1.0, "below the target"},
      {2, 2, 1, 5, 1, 1, 0, CMO_TRIG_LOPASS, 0.0, "at the target"},
      {2, 3, 1, 5, 1, 1, 0, CMO_TRIG_LOPASS, 1.0, "below the target"},
      {0, 0, -1, 0, 0, 1, 0, CMO_TRIG_TRIGGERED, 1.0, "a failing trigger value"},
      {0, 0, 0, 0, 0, 1, 0, CMO_TRIG_TRIGGERED, 0.0, "0 passes"},
      {0, 0, 0, 0, 0, 1, 1, CMO_TRIG_TRIGGERED, 1.0, "0 fails with TRIGGER_ZEROVAL"},
      {0, 0, -1, 0, 0, 0, 0, CMO_TRIG_TRIGGERED, 0.0, "not effective"},
      {0, 0, -1, 0, 0, -1, 0, CMO_TRIG_TRIGGERED, 0.0, "always passes"},
      {0, 0, 1, 0, 0, -2, 0, CMO_TRIG_TRIGGERED, 1.0, "always fails"},
      {7, 8, 9, 0, 0, 1, 0, CMO_TRIG_TRIGVAL, 9.0, "the trigger value"},
      {7, 8, 9, 4, 5, 1, 0, CMO_TRIG_ORIG_TARGETVAL, 5.0, "ORIG_TARGETVAL"},
      {7, 8, 9, 0, 0, -2, 0, CMO_TRIG_EFFECTIVE, -2.0, "the stored effective code"},
      {7, 8, 9, 0, 0, 1, 0, 16, 0.0, "an item past the list"},
  };
  TriggerDeal f;
  ASSERT_NE(f.t, nullptr);
  for (const Case &c : cases) {
    f.set(c.test, c.target, c.trig, c.effective);
    f.t->trig_orig_testval = c.orig_test;
    f.t->trig_orig_targetval = c.orig_target;
    f.t->trig_zero_fails = c.zero_fails;
    EXPECT_DOUBLE_EQ(f.ask(c.item), c.expected) << c.what;
  }
}

TEST(TriggerEval, DiffsOnTheWrongSideOfTheTargetAreRefused) {
  struct Case {
    int32_t item;
    double orig_trigval;
    const char *message;
  } cases[] = {
      {CMO_TRIG_HIDIFF, -1, "TRIGGER \"OC\" Use HIPASS instead of HIDIFF for triggers failing at closing"},
      {CMO_TRIG_HIDIFF, 1, "TRIGGER \"OC\" (HIDIFF) ORIG_TESTVAL(1.000000) should be higher than ORIG_TARGETVAL(2.000000)"},
      {CMO_TRIG_LODIFF, -1, "TRIGGER \"OC\" Use LOPASS instead of LODIFF for triggers failing at closing"},
      {CMO_TRIG_LODIFF, 1, "TRIGGER \"OC\" (LODIFF) ORIG_TESTVAL(3.000000) should be lower than ORIG_TARGETVAL(2.000000)"},
  };
  TriggerDeal f;
  ASSERT_NE(f.t, nullptr);
  for (const Case &c : cases) {
    TakingTrap trap(f.deal);
    f.set(3, 2, 1, 1);
    f.t->trig_orig_trigval = c.orig_trigval;
    f.t->trig_orig_testval = c.item == CMO_TRIG_HIDIFF ? 1 : 3;
    f.t->trig_orig_targetval = 2;
    EXPECT_EQ(f.ask(c.item), 0.0);
    EXPECT_TRUE(trap.took(c.message)) << c.message;
  }
  TakingTrap trap(f.deal);
  EXPECT_EQ(cm_eval_fcn_trigger(f.deal, 7, CMO_TRIG_TRIGGERED, 0, 0, -1), 0.0);
  EXPECT_TRUE(trap.took("bad 1st arg (7) in TRIGGERED function"));
}

// The values are computed on the period's first question and kept for the period; recalc
// computes them again, the no-recalculation call never does. Trigger -1 is the trigger whose
// formula is being evaluated.
TEST(TriggerEval, ValuesAreComputedOncePerPeriod) {
  TriggerDeal f;
  ASSERT_NE(f.t, nullptr);
  f.t->trig_last_per = -1;
  f.t->trig_effective_mark = "all months";
  f.deal->curper = 3;
  EXPECT_EQ(f.ask(CMO_TRIG_TESTVAL), 3.0);
  EXPECT_EQ(f.ask(CMO_TRIG_TARGETVAL), 8.0);
  EXPECT_EQ(f.ask(CMO_TRIG_TRIGVAL), 1.0) << "below the target";
  EXPECT_EQ(f.ask(CMO_TRIG_TRIGGERED), 0.0);
  f.t->trig_testval = 1.0;
  EXPECT_EQ(f.ask(CMO_TRIG_TESTVAL), 1.0) << "not computed again in the period";
  EXPECT_EQ(cm_eval_fcn_trigger_no_recalc_trigdata(f.deal, 1, CMO_TRIG_TESTVAL, 0, 1, -1), 1.0);
  EXPECT_EQ(cm_period_run(f.deal).triggers.trig_no_recalc, 0) << "the switch is put back";
  EXPECT_EQ(cm_eval_fcn_trigger(f.deal, 1, CMO_TRIG_TESTVAL, 0, 1, -1), 3.0);
  cm_period_run(f.deal).triggers.cur_trigno = 1;
  f.t->trig_testval = 2.0;
  EXPECT_EQ(cm_eval_fcn_trigger(f.deal, -1, CMO_TRIG_TESTVAL, 0, 0, -1), 2.0);
}

// DELAY_MONTH 3: at run period 2 the start value, at run period 5 the value recorded at 2.
TEST(TriggerEval, DelayMonthLooksBackAtTheRecordedTriggerValue) {
  TriggerDeal f;
  ASSERT_NE(f.t, nullptr);
  f.t->trig_delay_month = 3;
  f.t->trig_start_trigval = -1.0;
  const struct {
    int32_t counter;
    double trigval, expected;
  } steps[] = {{1, 1.0, 1.0}, {2, -1.0, 1.0}, {3, 1.0, 1.0}, {4, 1.0, 0.0}, {5, 1.0, 1.0}};
  for (const auto &s : steps) {
    f.deal->clock.run_per = s.counter;
    f.set(0, 0, s.trigval, 1);
    EXPECT_EQ(f.ask(CMO_TRIG_TRIGGERED), s.expected) << s.counter;
  }
}

// FAIL_PERIODS and PASS_PERIODS over the last 3 counted periods of RAW_TRIGVAL: a period that was
// not effective (8888888) is skipped, one not available (999999) counts and decides nothing.
TEST(TriggerEval, FailAndPassPeriodsWalkTheHistory) {
  constexpr double U = 8888888.0, NA = 999999.0;
  struct Case {
    std::vector<double> newest_first;
    double fail_periods, pass_periods;
    const char *what;
  } cases[] = {
      {{-1, U, -1, -1}, -1, -1, "fail, skipped, fail, fail"},
      {{-1, 1, -1}, 1, -1, "one pass among three"},
      {{1, 1, 1}, 1, 1, "all pass"},
      {{NA, -1, -1, 1}, -1, -1, "not available counts as a period"},
      {{NA, NA, NA, -1}, -1, 1, "nothing decided"},
  };
  TriggerDeal f;
  ASSERT_NE(f.t, nullptr);
  cmo_miscval *raw = cm_trigmiscvalp(f.deal, f.t, "RAW_TRIGVAL", 1);
  ASSERT_EQ(raw, f.t->trig_miscvals);
  for (const Case &c : cases) {
    const int32_t counter = static_cast<int32_t>(c.newest_first.size());
    f.deal->clock.run_per = counter;
    f.set(0, 0, 0, 0); // not effective: the current entry is not computed again
    raw->mv_history.assign(static_cast<size_t>(CMO_MISCVAL_PRE_RUN + counter + 1), U);
    for (int32_t k = 0; k < counter; ++k)
      raw->mv_history[static_cast<size_t>(CMO_MISCVAL_PRE_RUN + counter - k)] = c.newest_first[k];
    EXPECT_EQ(f.ask(CMO_TRIG_FAIL_PERIODS, 3), c.fail_periods) << c.what;
    EXPECT_EQ(f.ask(CMO_TRIG_PASS_PERIODS, 3), c.pass_periods) << c.what;
  }
}

} // namespace
