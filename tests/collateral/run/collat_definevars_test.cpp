// Resets of the collateral define-variable accumulators: each COLLAT kind at a period, ranked
// minima and maxima with and without an OF expression, summary statistics, the accumulation
// modes, PERIOD_STICKY caches, and the whole-run reset that keeps period 0.
#include "collateral/run/collat_definevars.h"

#include <gtest/gtest.h>

#include <vector>

#include "deal/record/deal_alloc.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/runstate/run_fixture.h"

namespace {

// Fills value and weight vectors with 7.0, which none of the resets writes, so that a cleared cell
// can be told from an untouched one. The tests enter at three levels: the reset of one variable at
// one period, the reset of one period over the deal's variable list, which also weighs
// accumulation mode and kind, and the reset of a whole run. Variables are locals of the tests,
// hung on the deal by pointer for the last two levels.
constexpr int32_t kPeriods = 5;
// The vectors run past the last period by the tail, so cell 6 exists and can show that a run reset
// stops at period 5.
constexpr int32_t kCells = kPeriods + CMO_VECT_TAIL;

// A define-variable whose value and weight vectors hold 7.0 in every cell.
struct Var {
  // The record points into the two vectors beside it, so a Var is built in place; a copy's record
  // would still point at the source's cells.
  definevar dv{};
  std::vector<double> vals = std::vector<double>(kCells, 7.0);
  std::vector<double> weights = std::vector<double>(kCells, 7.0);
  Var(uint8_t kind, uint8_t subkind, uint8_t when = 0) {
    dv.kind = kind;
    dv.subkind = subkind;
    dv.eval_kind = when;
    dv.vvals = vals.data();
    dv.vweights = weights.data();
    dv.n_period_vals = kCells;
  }
};

struct CollatDefinevars : RunFixture {
  void SetUp() override {
    RunFixture::SetUp();
    deal->vect_len = kPeriods;
  }
  // The listed variables have gone out of scope by now, and the deal must not keep a pointer to
  // them.
  void TearDown() override { deal->definevars = nullptr; }
};

TEST_F(CollatDefinevars, ResetOfEachKindAtAPeriod) {
  struct Case {
    uint8_t subkind;
    // Weighted kinds and the average clear value and weight together, while a sum, minimum or
    // maximum leaves the weight alone. A minimum starts at 9e20 and a maximum at -9e20, so that
    // the first ordinary value replaces it.
    double value, weight;
  } cases[] = {
      {CMO_COLLAT_SUM, 0.0, 7.0},         {CMO_COLLAT_WT_BY_PREVBAL, 0.0, 0.0},
      {CMO_COLLAT_WT_BY_CURBAL, 0.0, 0.0}, {CMO_COLLAT_WT_BY, 0.0, 0.0},
      {CMO_COLLAT_AVG, 0.0, 0.0},         {CMO_COLLAT_MIN, 9e20, 7.0},
      {CMO_COLLAT_MAX, -9e20, 7.0},       {CMO_COLLAT_LOANVAL, 7.0, 7.0},
  };
  for (const Case &c : cases) {
    Var v(CMO_DEFVAR_COLLAT, c.subkind);
    cm_init_one_collat_definevars_1per(deal, &v.dv, 2);
    EXPECT_EQ(v.vals[2], c.value) << int(c.subkind);
    EXPECT_EQ(v.weights[2], c.weight) << int(c.subkind);
    EXPECT_EQ(v.vals[1], 7.0) << "other periods untouched " << int(c.subkind);
    EXPECT_EQ(v.vals[3], 7.0) << int(c.subkind);
  }
}

// MAX_3 OF expression: the accumulator and the three key vectors start again, the ranked
// values stay; without the OF expression the ranked values start again.
TEST_F(CollatDefinevars, RankedMaximaResetTheirKeysOrValues) {
  for (bool with_keys : {true, false}) {
    Var v(CMO_DEFVAR_COLLAT, CMO_COLLAT_MAX);
    std::vector<std::vector<double>> vals(3, std::vector<double>(kCells, 7.0));
    std::vector<std::vector<double>> keys(3, std::vector<double>(kCells, 7.0));
    double *val_ptrs[3] = {vals[0].data(), vals[1].data(), vals[2].data()};
    double *key_ptrs[3] = {keys[0].data(), keys[1].data(), keys[2].data()};
    v.dv.dv_nrank = 3;
    v.dv.dv_vrank_val = val_ptrs;
    // A null key array stands for a variable without an OF expression, and this alone decides
    // whether keys or values go back to -9e20.
    v.dv.dv_vrank_key = with_keys ? key_ptrs : nullptr;
    cm_init_one_collat_definevars_1per(deal, &v.dv, 4);
    EXPECT_EQ(v.vals[4], -9e20);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(keys[i][4], with_keys ? -9e20 : 7.0) << i;
      EXPECT_EQ(vals[i][4], with_keys ? 7.0 : -9e20) << i;
      EXPECT_EQ(vals[i][3], 7.0) << i;
    }
  }
}

TEST_F(CollatDefinevars, SummaryStatisticsOfThePeriodAreFreed) {
  Var v(CMO_DEFVAR_COLLAT, CMO_COLLAT_STSUM);
  v.dv.n_stsum = kCells;
  v.dv.vstsum = cmo_alloc_vector<definevar_stsum_node *>(deal, kCells);
  for (int32_t p : {1, 2}) {
    for (int i = 0; i < 2; ++i) {
      definevar_stsum_node *n = cmo_alloc_record<definevar_stsum_node>(deal);
      // Each node is pushed at the head, giving periods 1 and 2 a chain of two; the reset has to
      // free a whole chain, not just its first node.
      n->next = v.dv.vstsum[p];
      v.dv.vstsum[p] = n;
    }
  }
  cm_init_one_collat_definevars_1per(deal, &v.dv, 2);
  EXPECT_EQ(v.dv.vstsum[2], nullptr);
  EXPECT_NE(v.dv.vstsum[1], nullptr) << "period 1 keeps its entries";
  // Period 1's chain is freed by the same reset before the vector holding its head is released.
  cm_init_one_collat_definevars_1per(deal, &v.dv, 1);
  cmo_release(deal, v.dv.vstsum);
}

// Which variables a period's reset reaches, by accumulation mode and period.
TEST_F(CollatDefinevars, PeriodResetByModeAndKind) {
  struct Case {
    const char *why;
    uint8_t kind, subkind, when;
    int32_t period, pmt_mode;
    // 7.0 means that the reset passed the variable over. With mode 2, for instance, a sum keeps
    // 7.0 while the payment mode is 0 and drops to 0.0 when it is 1; mode 3 does the reverse.
    double want;
  } cases[] = {
      {"always", CMO_DEFVAR_COLLAT, CMO_COLLAT_SUM, 0, 2, 0, 0.0},
      {"AT_PARSE_ONLY in a run period", CMO_DEFVAR_COLLAT, CMO_COLLAT_SUM, 1, 2, 0, 7.0},
      {"AT_PARSE_ONLY at period 0", CMO_DEFVAR_COLLAT, CMO_COLLAT_SUM, 1, 0, 0, 0.0},
      {"AT_PMT2PMT_MODE_ONLY outside the mode", CMO_DEFVAR_COLLAT, CMO_COLLAT_SUM, 2, 2, 0, 7.0},
      {"AT_PMT2PMT_MODE_ONLY in it", CMO_DEFVAR_COLLAT, CMO_COLLAT_SUM, 2, 2, 1, 0.0},
      {"AT_TIMESERIES_MODE_ONLY in payment mode", CMO_DEFVAR_COLLAT, CMO_COLLAT_SUM, 3, 2, 1, 7.0},
      {"AT_TIMESERIES_MODE_ONLY outside it", CMO_DEFVAR_COLLAT, CMO_COLLAT_SUM, 3, 2, 0, 0.0},
      {"PERIOD_STICKY back to unset", CMO_DEFVAR_DYNAMIC, CMO_DYNAMIC_PERIOD_STICKY, 0, 2, 0,
       CMO_PERIOD_STICKY_UNSET},
      {"other DYNAMIC variables untouched", CMO_DEFVAR_DYNAMIC, CMO_DYNAMIC_SLIPPERY, 0, 2, 0, 7.0},
      {"STATIC variables untouched", CMO_DEFVAR_STATIC, 0, 0, 2, 0, 7.0},
  };
  for (const Case &c : cases) {
    Var v(c.kind, c.subkind, c.when);
    // The list holds this one variable, as its next pointer is null, so each case is judged alone.
    deal->definevars = &v.dv;
    d.handle.ocmo_pmt_to_pmt_mode = c.pmt_mode;
    cm_init_collat_definevars_1per(deal, c.period);
    EXPECT_EQ(v.vals[c.period], c.want) << c.why;
  }
  d.handle.ocmo_pmt_to_pmt_mode = 0;
}

TEST_F(CollatDefinevars, LoanValuesAreNotResetAtPeriodZero) {
  Var v(CMO_DEFVAR_COLLAT, CMO_COLLAT_LOANVAL);
  deal->definevars = &v.dv;
  // Period 0 does clear an AT_PARSE_ONLY sum, as the case table above shows, so the 7.0 kept here
  // is due to the LOANVAL kind and not to the period.
  cm_init_collat_definevars_1per(deal, 0);
  EXPECT_EQ(v.vals[0], 7.0);
}

// A run reset clears periods 1 to the vector size of every variable in the list and keeps the
// parse-time values of period 0; a deal without COLLAT or PERIOD_STICKY variables is untouched.
TEST_F(CollatDefinevars, RunResetKeepsPeriodZero) {
  Var sum(CMO_DEFVAR_COLLAT, CMO_COLLAT_SUM);
  Var sticky(CMO_DEFVAR_DYNAMIC, CMO_DYNAMIC_PERIOD_STICKY);
  // Two linked variables show that the reset walks on past the head of the list and gives each its
  // own start value, 0.0 or the unset mark.
  sum.dv.next = &sticky.dv;
  deal->definevars = &sum.dv;
  // A nonzero start makes the return to 0 visible.
  cm_collat_run(deal).max_accum_per = 4;
  cm_init_definevar(deal);
  EXPECT_EQ(sum.vals[0], 7.0);
  EXPECT_EQ(sticky.vals[0], 7.0);
  for (int32_t p = 1; p <= kPeriods; ++p) {
    EXPECT_EQ(sum.vals[p], 0.0) << p;
    EXPECT_EQ(sticky.vals[p], CMO_PERIOD_STICKY_UNSET) << p;
  }
  EXPECT_EQ(sum.vals[kPeriods + 1], 7.0) << "the spare cells are not run periods";
  EXPECT_EQ(cm_collat_run(deal).max_accum_per, 0);

  // A list with only this kind gives the run reset nothing to do, so even the highest accumulated
  // period stays at 4.
  Var slippery(CMO_DEFVAR_DYNAMIC, CMO_DYNAMIC_SLIPPERY);
  deal->definevars = &slippery.dv;
  cm_collat_run(deal).max_accum_per = 4;
  cm_init_definevar(deal);
  EXPECT_EQ(cm_collat_run(deal).max_accum_per, 4) << "nothing to reset";
}

} // namespace
