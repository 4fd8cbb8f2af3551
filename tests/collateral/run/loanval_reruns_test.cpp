// The loans' LOANVAL values from one run to the next: the fixture deal CDVDEAL keeps each loan's
// balance (LOAN("CURBAL")) as a COLLAT LOANVAL variable; a loan that has a value in one run and
// none (a paid-off balance) in the next reads 0 in the second run, and running the same run
// again keeps as many rows as the first time.
#include <gtest/gtest.h>

#include <cstdint>

#include "collateral/run/rundeal_fixture.h"
#include "deal/items/definevar.h"
#include "deal/items/loanval_store.h"

namespace {

struct LoanvalReruns : rundeal::DealRun {
  const char *fixture_name() const override { return "CDVDEAL"; }

  void run_at(double cpr0, double cpr1, double cpr2) {
    rundeal::g_cpr[1] = cpr0, rundeal::g_cpr[2] = cpr1, rundeal::g_cpr[3] = cpr2;
    ASSERT_GE(deal_run(), 120) << msg();
  }
  double value(int loan, int32_t p) {
    return cm_access_pip_collat_loanval_definevar(deal, pools[loan], p, 0);
  }
  // The rows the store holds for the period.
  int32_t rows(int32_t p) {
    int32_t n = 0;
    const cm_loanval_anchor *a = deal->define.definevar_loanval_anchor;
    for (const cm_loanval_block *b = a->chains[p].get(); b; b = b->next.get()) n += b->used;
    return n;
  }
};

const int32_t kPeriods[] = {1, 2, 12, 120};

TEST_F(LoanvalReruns, ALoanWithoutAValueInTheSecondRunReadsZero) {
  run_at(0.0, 0.0, 0.0);
  for (int32_t p : kPeriods) ASSERT_GT(value(0, p), 0.0) << "period " << p;
  // The whole of loan 0 prepays in period 1: it has no balance, so no value, from then on.
  run_at(100.0, 0.0, 0.0);
  for (int32_t p : kPeriods) {
    SCOPED_TRACE(testing::Message() << "period " << p);
    EXPECT_EQ(value(0, p), 0.0) << "not the first run's value";
    EXPECT_GT(value(1, p), 0.0) << "the other loans keep theirs";
    EXPECT_EQ(rows(p), 2) << "the two running loans' rows only";
  }
}

TEST_F(LoanvalReruns, RunningAgainKeepsTheRowsOfOneRun) {
  run_at(6.0, 12.0, 0.0);
  int32_t first_rows[4] = {};
  double first_values[4] = {};
  for (int k = 0; k < 4; ++k) {
    first_rows[k] = rows(kPeriods[k]);
    first_values[k] = value(2, kPeriods[k]);
  }
  run_at(6.0, 12.0, 0.0);
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(testing::Message() << "period " << kPeriods[k]);
    EXPECT_EQ(rows(kPeriods[k]), first_rows[k]) << "the first run's rows were freed";
    EXPECT_GT(first_rows[k], 0);
    EXPECT_EQ(value(2, kPeriods[k]), first_values[k]);
  }
}

} // namespace
