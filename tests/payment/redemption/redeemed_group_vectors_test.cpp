// The vectors of a group redeemed in a period (deal TERMCALL): its balance and, on a deal with
// student loans, the student-loan status pairs the deal made are cleared at that period only.
#include <gtest/gtest.h>

#include <array>

#include "deal/items/lookups.h"
#include "deal/record/deal.h"
#include "deal/runstate/groups.h"
#include "deal/runstate/memory_blocks.h"
#include "payment/redemption/optredeem_execution.h"
#include "payment/redemption/redemption_fixture.h"

namespace {

constexpr int32_t kCells = 8;
constexpr int32_t kPeriod = 5;
using Cells = std::array<double, kCells>;

TEST(RedeemedGroupVectors, StudentLoanPairsAreClearedAtThePeriod) {
  RedemptionDeal d("TERMCALL");
  ASSERT_NE(d.h, nullptr) << d.open_error();
  cmop deal = d.deal();
  group *g = cm_group_at(deal, 0);
  ASSERT_NE(g, nullptr);
  group_run saved = g->run;
  Cells first, second, balance;
  double *full[2] = {first.data(), second.data()};
  double *half[2] = {first.data(), nullptr}; // a pair with one vector made
  mb block{};
  block.mb_vbalance = balance.data();
  struct Case {
    const char *why;
    int8_t student_loans;
    double **pair;
    double first_left, second_left;
  } cases[] = {
      {"student-loan deal", 1, full, 0.0, 0.0},
      {"a pair with one vector", 1, half, 0.0, 7.0},
      {"no student loans: the pairs are not the deal's", 0, full, 7.0, 7.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    first.fill(7.0);
    second.fill(7.0);
    balance.fill(100.0);
    g->run.GP_vbondvals = nullptr;
    for (double **&p : g->run.GP_vstl_pairs) p = nullptr;
    g->run.GP_vstl_pairs[3] = c.pair;
    deal->has_student_loans = c.student_loans;
    cm_optredeem_zero_out_group_vects_per(deal, nullptr, g, &block, kPeriod);
    EXPECT_EQ(first[kPeriod], c.first_left);
    EXPECT_EQ(second[kPeriod], c.second_left);
    EXPECT_EQ(first[kPeriod - 1], 7.0) << "the period before is kept";
    EXPECT_EQ(first[kPeriod + 1], 7.0) << "the period after is kept";
    EXPECT_EQ(balance[kPeriod], 0.0);
    EXPECT_EQ(balance[kPeriod - 1], 100.0);
  }
  // The group's own vectors go back before the deal is closed.
  g->run = saved;
  deal->has_student_loans = 0;
}

} // namespace
