// The benchmark's projections agree: every loan of the level-pay portfolio run by the
// calculator, plain and through the per-period loan callback, gives, period by period, the
// interest, principal and balance of the hand-written loop to 1e-8 relative.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "support/level_pay_portfolio.h"

namespace {

using namespace level_pay;

bool near(double got, double want) {
  return std::fabs(got - want) <= 1e-8 * std::max(std::fabs(want), 1.0);
}

void agrees_with_hand_loop(bool callback) {
  engine e;
  flows want;
  int bad = 0;
  for (const loan &l : portfolio(1000)) {
    ASSERT_EQ(e.run(l, callback), kTerm) << e.d.msg();
    hand_loop(l, &want);
    for (int p = 1; p <= kTerm && bad < 5; ++p) {
      const mb &b = *e.block;
      if (near(b.mb_vinterest[p], want.interest[p]) && near(b.mb_vprincipal[p], want.principal[p]) &&
          near(b.mb_vbalance[p], want.balance[p]))
        continue;
      ++bad;
      ADD_FAILURE() << "loan " << l.balance << " at " << l.gross << "% CPR " << l.cpr << " period "
                    << p << ": interest " << b.mb_vinterest[p] << " vs " << want.interest[p]
                    << ", principal " << b.mb_vprincipal[p] << " vs " << want.principal[p]
                    << ", balance " << b.mb_vbalance[p] << " vs " << want.balance[p];
    }
  }
}

// With the per-period loan callback in every period (set-up, period start and end) a plain
// 30/360 loan projects the same figures.
TEST(LevelPayPortfolio, CalculatorAgreesWithTheHandLoop) {
  for (bool callback : {false, true}) {
    SCOPED_TRACE(callback ? "with the loan callback" : "plain");
    agrees_with_hand_loop(callback);
  }
}

} // namespace
