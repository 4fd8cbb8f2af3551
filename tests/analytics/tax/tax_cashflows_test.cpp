// The tax present values and the taxable income: present values at the issue yield against
// sums of the later cash flows discounted here, the income split of each method, the residual's
// income moved onto its pay periods, and the cash flow after tax.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analytics/tax/tax_present_values.h"
#include "parser/tax/tax_records.h"
#include "analytics/tax/taxable_income.h"

namespace {

TEST(TaxYieldConvert, PeriodicRateToAnotherCompounding) {
  struct Case {
    double rate;
    int32_t m, k;
    double expected;
  } cases[] = {
      {0.03, 2, 12, std::pow(1.03, 1.0 / 6.0) - 1.0},
      {0.01, 12, 2, std::pow(1.01, 6.0) - 1.0},
      {-3.0, 2, 1, -std::pow(2.0, 2.0) - 1.0}, // base -2 keeps its sign
      {-1.0, 2, 12, -1.0},                     // base 0
      {0.05, 2, 0, 0.0},                       // no target compounding
  };
  for (const Case &c : cases)
    EXPECT_NEAR(cm_yield_convert(c.rate, c.m, c.k), c.expected, 1e-15) << c.rate;
}

// pv[t] is the sum over later periods s of cf[s] discounted by (s - t) months at the monthly
// equivalent of the semi-annual issue yield, the first month only the given fraction of one.
TEST(TaxPresentValues, LaterFlowsAtTheIssueYield) {
  const std::vector<double> cf = {0.0, 120.0, 80.0, -15.0, 1050.0, 40.0};
  const int32_t n = 5;
  for (double yield : {0.0, 4.5, 11.0}) {
    for (double first : {1.0, 0.5, 29.0 / 30.0}) {
      std::vector<double> pv(n + 1, -1.0);
      cm_tax_present_values(yield, first, n, cf.data(), pv.data());
      const double monthly = std::pow(1.0 + yield / 200.0, 1.0 / 6.0);
      for (int32_t t = 0; t <= n; ++t) {
        double expected = 0.0;
        for (int32_t s = t + 1; s <= n; ++s) {
          const double months = (s - t) - (t == 0 ? 1.0 - first : 0.0);
          expected += cf[s] / std::pow(monthly, months);
        }
        EXPECT_NEAR(pv[t], expected, 1e-9) << yield << " " << first << " at " << t;
      }
      EXPECT_EQ(pv[n], 0.0);
    }
  }
  // A growth factor of 0 (issue yield -200) leaves the output alone.
  std::vector<double> pv(n + 1, -1.0);
  cm_tax_present_values(-200.0, 1.0, n, cf.data(), pv.data());
  EXPECT_EQ(pv, std::vector<double>(n + 1, -1.0));
}

TEST(TaxableIncome, SplitByMethod) {
  const int32_t n = 3;
  const std::vector<double> interest = {0.0, 10.0, 9.0, 8.0};
  const std::vector<double> cf = {0.0, 110.0, 109.0, 808.0};
  const std::vector<double> pv = {1005.0, 900.0, 795.0, 0.0};
  const double share = 0.5;
  for (int32_t method : {0, 1, 2, 3, 4, 5}) {
    SCOPED_TRACE(method);
    std::vector<double> q(n + 1, -7.0), o(n + 1, -7.0), c(n + 1, -7.0);
    cm_tax_income_vectors(method, n, interest.data(), cf.data(), pv.data(), share, q.data(),
                          o.data(), c.data());
    EXPECT_EQ(q[0], -7.0);
    for (int32_t t = 1; t <= n; ++t) {
      const double stated = interest[t] * (t == 1 ? share : 1.0);
      const double accretion = pv[t] - pv[t - 1];
      double eq = stated, eo = 0.0;
      if (method == CM_TAXCF_OID_PART) eo = cf[t] - stated + accretion;
      if (method == CM_TAXCF_OID_ALL) {
        eq = 0.0;
        eo = cf[t] + accretion;
      }
      EXPECT_DOUBLE_EQ(q[t], eq) << t;
      EXPECT_DOUBLE_EQ(o[t], eo) << t;
      EXPECT_DOUBLE_EQ(c[t], eq + eo) << t;
    }
  }
  EXPECT_EQ(cm_first_period_qsi_share(24, 0), 0.0);
  EXPECT_DOUBLE_EQ(cm_first_period_qsi_share(24, 30), 0.8);
}

TEST(TaxableIncome, ResidualIncomeMovedOntoItsPeriods) {
  const std::vector<double> x = {0.0, 100.0, 200.0, 300.0};
  struct Case {
    int32_t d, days_first;
    double sign;
    std::vector<double> expected; // acc[0..4]
    const char *why;
  } cases[] = {
      {0, 24, -1.0, {0.0, -100.0, -200.0, -300.0, 0.0}, "same pay days"},
      {-15, 10, -1.0, {0.0, -100.0 - 100.0, -100.0 - 150.0, -150.0, 0.0},
       "15 days earlier: half into the period before, all of period 1 stays"},
      {15, 30, 1.0, {0.0, 50.0, 50.0 + 100.0, 100.0 + 150.0, 150.0},
       "15 days later: half into the period after, period 1 by its own 30 days"},
      {6, 24, 1.0, {0.0, 75.0, 25.0 + 160.0, 40.0 + 240.0, 60.0},
       "6 days later than a first payment 24 days out"},
  };
  for (const Case &c : cases) {
    std::vector<double> acc(5, 0.0);
    cm_spread_residual_income(acc.data(), x.data(), 3, c.d, c.days_first, c.sign);
    for (size_t i = 0; i < acc.size(); ++i) EXPECT_NEAR(acc[i], c.expected[i], 1e-12) << c.why << " " << i;
  }
}

TEST(TaxableIncome, CashFlowAfterTax) {
  const std::vector<double> taxcf = {5.0, 10.0, -20.0, 40.0};
  std::vector<double> cf = {1.0, 100.0, 100.0, 100.0};
  ocm_deduct_tax(cf.data(), taxcf.data(), 3, 0.0);
  EXPECT_EQ(cf, (std::vector<double>{1.0, 100.0, 100.0, 100.0}));
  ocm_deduct_tax(cf.data(), taxcf.data(), 3, 35.0);
  EXPECT_EQ(cf[0], 1.0);
  EXPECT_DOUBLE_EQ(cf[1], 100.0 - 3.5);
  EXPECT_DOUBLE_EQ(cf[2], 100.0 + 7.0);
  EXPECT_DOUBLE_EQ(cf[3], 100.0 - 14.0);
}

} // namespace
