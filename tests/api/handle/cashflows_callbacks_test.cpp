// The caller's callbacks in a run of the plain fixture deal through the public interface: the
// progress callback before the collateral run, the index callback for each index the deal
// references, and the per-period information callback with its phases.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "api/handle/plain_runs.h"
#include "api/ocmo_index_set.h"
#include "api/support/index_forecasts.h"
#include "deal/record/index_registry.h"
#include "payment/period/period_steps.h"

namespace {

int32_t g_progress_answer = 0;
std::vector<int32_t> g_progress_codes;
int g_errors = 0;

int32_t progress(OCMO *, int32_t, int32_t code, int32_t, int32_t, int32_t, int32_t, int32_t,
                 int32_t, int32_t) {
  g_progress_codes.push_back(code);
  return g_progress_answer;
}

// The first call comes before the collateral run; a non-zero answer stops the run quietly at stage 2: no message, no error callback, and the
// records of an earlier run untouched; answer 0 lets the run complete.
TEST(CashflowsCallbacks, ProgressAnswerStopsTheRunQuietly) {
  struct Case {
    int32_t answer;
    int32_t stage;
  } cases[] = {{0, 4}, {1, 2}, {-1, 2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.answer);
    PlainRun d;
    ASSERT_NE(d.h, nullptr);
    d.run();
    ASSERT_EQ(d.last_error(), "");
    const std::vector<double> before = stored_records(d.deal());
    g_errors = 0;
    ocmo_set_deal_errfcn(d.h, [](OCMO *, ERRINFO *) { ++g_errors; });
    d.h->ocmo_loan_progress_fcn = reinterpret_cast<ocmo_callback_fcn>(&progress);
    g_progress_answer = c.answer;
    g_progress_codes.clear();
    d.run();
    EXPECT_EQ(d.h->ocmo_run_stage, c.stage);
    // The collateral run reports its pools with codes of its own after the first call.
    ASSERT_FALSE(g_progress_codes.empty());
    EXPECT_EQ(g_progress_codes.front(), OCMO_PROGRESS_BEFORE_COLLATERAL);
    if (c.answer != 0) {
      EXPECT_EQ(g_progress_codes.size(), 1u);
    }
    EXPECT_EQ(g_errors, 0);
    EXPECT_EQ(d.last_error(), "");
    EXPECT_TRUE(same_bits(stored_records(d.deal()), before));
  }
}

// The indexes the deal references, as the test marks them, and what the index callback answers.
constexpr int32_t kIndexes[] = {2, 5};
std::vector<int32_t> g_asked;
std::vector<int32_t> g_answered; // the indexes the callback stores a forecast for

void answer_some(OCMO *h, int32_t index) {
  g_asked.push_back(index);
  for (int32_t i : g_answered) {
    if (i != index) continue;
    double rates[2] = {0.0, 4.5};
    ocmo_index_set(h, index, 1, rates);
  }
}

// The callback is asked once per referenced index, in index order; every index it leaves
// without a forecast is refused with its message, and the run ends at the first.
TEST(CashflowsCallbacks, IndexCallbackAskedPerReferencedIndex) {
  struct Case {
    const char *name;
    std::vector<int32_t> answered;
    std::vector<int32_t> asked;
    const char *message;
    int32_t stage;
  } cases[] = {
      {"answers every index", {2, 5}, {2, 5}, "", 4},
      {"answers none", {}, {2}, "OCMO_INDEX_SET should be called from your index-setting function.",
       1},
      {"answers the first only", {2}, {2, 5},
       "OCMO_INDEX_SET should be called from your index-setting function.", 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PlainRun d;
    ASSERT_NE(d.h, nullptr);
    for (int32_t i : kIndexes) {
      cmo_vindex_info *rec = cm_get_cmip(d.deal(), i);
      ASSERT_NE(rec, nullptr);
      rec->use.cmi_used = 1;
      rec->cmi_init_value = 3.0;
    }
    g_asked.clear();
    g_answered = c.answered;
    // A run that stores nothing keeps the index callback even though no tranche needs it.
    d.run(6.0, OCMOCFS_NOWHERE, OCMOSPDT_CPR, answer_some);
    EXPECT_EQ(d.last_error(), c.message);
    EXPECT_EQ(d.h->ocmo_run_stage, c.stage);
    EXPECT_EQ(g_asked, c.asked);
    for (int32_t i : c.answered) EXPECT_TRUE(cm_index_forecast_stored(d.deal(), i)) << i;
  }
}

// (period, phase) in the order the information callback saw them.
std::vector<std::pair<int32_t, int32_t>> g_calls;
std::vector<int32_t> g_dates;
int g_end_answer = 0;
int32_t g_answer_period = 0;

int info(OCMO *, int32_t date, int32_t period, int32_t, int32_t phase, int32_t zero) {
  EXPECT_EQ(zero, 0);
  g_calls.emplace_back(period, phase);
  g_dates.push_back(date);
  return phase == OCMOINFO_1PER_WHEN_END && period == g_answer_period ? g_end_answer : 0;
}

struct InfoRun : PlainRun {
  InfoRun(int32_t flag, int end_answer, int32_t answer_offset) {
    g_calls.clear();
    g_dates.clear();
    g_end_answer = end_answer;
    g_answer_period = deal()->clock.startper + answer_offset;
    h->ocmo_info_1period_fcn = reinterpret_cast<ocmo_callback_fcn>(&info);
    h->ocmo_info_1period_flag = flag;
  }
};

// The period in which the last tranche is paid down: the run's last.
int32_t paid_down_period(cmop deal) {
  int32_t per = deal->clock.startper;
  for (; per < deal->clock.endper; ++per) {
    cm_read_tranche_extended(deal, 3, per, 1.0, 0);
    if (deal->store.dskio_rec[DSKIOFLD_BALANCE] < 0.005) break;
  }
  return per;
}

// Every period of the run, in order, sees the phases the flag selects in the order before the
// rules, after the collection, at the end; dates rise with the periods.
TEST(CashflowsCallbacks, InformationCallbackRunsItsPhasesInOrder) {
  struct Case {
    int32_t flag;
    std::vector<int32_t> phases; // of each period
  } cases[] = {
      {7, {OCMOINFO_1PER_WHEN_BEFORE_RULES, OCMOINFO_1PER_WHEN_COLLECTED, OCMOINFO_1PER_WHEN_END}},
      {OCMOINFO_1PER_WHEN_END, {OCMOINFO_1PER_WHEN_END}},
      {OCMOINFO_1PER_WHEN_BEFORE_RULES | OCMOINFO_1PER_WHEN_END,
       {OCMOINFO_1PER_WHEN_BEFORE_RULES, OCMOINFO_1PER_WHEN_END}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.flag);
    InfoRun d(c.flag, 0, 0);
    ASSERT_NE(d.h, nullptr);
    d.run();
    ASSERT_EQ(d.last_error(), "");
    ASSERT_EQ(d.h->ocmo_run_stage, 4);
    std::vector<std::pair<int32_t, int32_t>> expected;
    for (int32_t per = d.deal()->clock.startper; per <= paid_down_period(d.deal()); ++per)
      for (int32_t phase : c.phases) expected.emplace_back(per, phase);
    ASSERT_GT(expected.size(), 100u);
    EXPECT_EQ(g_calls, expected);
    for (size_t i = 1; i < g_dates.size(); ++i)
      EXPECT_LE(g_dates[i - 1], g_dates[i]) << "call " << i;
  }
}

// The end phase's answer: 1 ends the run after that period, which completes with the later
// periods unpaid; any other non-zero answer is refused.
TEST(CashflowsCallbacks, InformationCallbackAnswerAtThePeriodEnd) {
  PlainRun full;
  ASSERT_NE(full.h, nullptr);
  full.run();
  ASSERT_EQ(full.last_error(), "");
  const int32_t startper = full.deal()->clock.startper;
  // Tranche 1's balance after a period.
  auto balance_after = [](cmop deal, int32_t per) {
    cm_read_tranche_extended(deal, 1, per, 1.0, 0);
    return deal->store.dskio_rec[DSKIOFLD_BALANCE];
  };
  const double full_balance = balance_after(full.deal(), startper + 2);
  {
    InfoRun d(OCMOINFO_1PER_WHEN_END, 1, 2);
    d.run();
    EXPECT_EQ(d.last_error(), "");
    EXPECT_EQ(d.h->ocmo_run_stage, 4);
    ASSERT_FALSE(g_calls.empty());
    EXPECT_EQ(g_calls.back(), std::make_pair(startper + 2, int32_t{OCMOINFO_1PER_WHEN_END}));
    EXPECT_EQ(balance_after(d.deal(), startper + 2), full_balance);
    EXPECT_EQ(balance_after(d.deal(), startper + 3), 0.0) << "no record after the stop";
  }
  {
    InfoRun d(OCMOINFO_1PER_WHEN_END, 7, 2);
    d.run();
    EXPECT_EQ(d.last_error(), "CM_PAY_1_PERIOD: User's ocmo_info_1period_fcn returned unknown value.");
    EXPECT_EQ(d.h->ocmo_run_stage, 1);
    EXPECT_EQ(g_calls.back(), std::make_pair(startper + 2, int32_t{OCMOINFO_1PER_WHEN_END}));
  }
}

} // namespace
