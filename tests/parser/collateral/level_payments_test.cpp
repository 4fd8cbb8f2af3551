// Level payments and the number of payments against their closed forms.
#include <gtest/gtest.h>

#include <cmath>

#include "parser/collateral/level_payments.h"

namespace {

// The annuity payment worked out here: B r (1+r)^n / ((1+r)^n - 1).
double annuity(double balance, double rate, double n) {
  // A rate of 0 makes f exactly 1 and the quotient 0/0, so the table's zero-rate rows give their
  // expected payment as a literal.
  const double f = std::pow(1.0 + rate, n);
  return balance * rate * f / (f - 1.0);
}

TEST(LevelPayment, MatchesTheAnnuityFormula) {
  struct Case {
    double balance, rate, periods;
    int32_t integer_power;
    double expected;
    const char *why;
  } cases[] = {
      {100000, 0.005, 360, 0, annuity(100000, 0.005, 360), "30-year loan at 6%"},
      {100000, 0.005, 360, 1, annuity(100000, 0.005, 360), "integer power, whole periods"},
      {100000, 0.005, 360.7, 1, annuity(100000, 0.005, 360), "integer power drops the fraction"},
      {100000, 0.005, 360.7, 0, annuity(100000, 0.005, 360.7), "real power keeps it"},
      {2500, 0.01, 12, 0, annuity(2500, 0.01, 12), "one year at 1% a month"},
      {12000, 0.0, 120, 0, 100.0, "no rate: balance over the periods"},
      {12000, 1e-12, 120, 1, 100.0, "a rate that rounds to none"},
      {12000, 0.0, 0, 0, 0.0, "no rate and no periods: no payment"},
      {12000, -1.5, 12, 0, 0.0, "1 + rate not positive: the power is 0"},
  };
  // The tolerance grows with the payment, about 6e-7 for 599.55, and stays at 1e-9 where 0 is
  // expected.
  for (const Case &c : cases)
    EXPECT_NEAR(cm_calc_pool_curpmt(nullptr, c.balance, c.rate, c.periods, c.integer_power),
                c.expected, 1e-9 * (1 + std::fabs(c.expected)))
        << c.why;
  // Ties the helper to a fixed figure, since the rows above compare the code only with the same
  // formula.
  EXPECT_NEAR(annuity(100000, 0.005, 360), 599.55, 0.005);
}

TEST(LevelPayment, PeriodsInvertThePayment) {
  for (double n : {12.0, 60.0, 180.0, 360.0}) {
    const double payment = annuity(50000, 0.004, n);
    EXPECT_NEAR(cm_calc_pool_remterm(nullptr, 50000, 0.004, payment), n, 1e-7) << n;
  }
  // ln(q / (q - B)) / ln(1 + r) with q = P / r, worked for B 90000, r 0.005, P 790.
  const double q = 790 / 0.005;
  // Here q is 158000, so the result is ln(158000 / 68000) / ln(1.005), about 169.04: the count
  // keeps its fraction.
  EXPECT_NEAR(cm_calc_pool_remterm(nullptr, 90000, 0.005, 790),
              std::log(q / (q - 90000)) / std::log(1.005), 1e-9);

  // Interest on 1000 at 0.01 is 10. Paying 10 makes q - B zero and paying 9 makes it negative, so
  // the logarithm has no value. Paying -50 gives q = -5000 and a ratio of 5/6, from which the
  // formula would return about -18.3 instead of the -1 that marks no term.
  struct NoTerm {
    double balance, rate, payment;
    const char *why;
  } none[] = {
      {1000, 0.0, 10, "no rate"},
      {1000, 1e-10, 10, "a rate at the limit"},
      {1000, 0.01, 10, "the payment is exactly the interest"},
      {1000, 0.01, 9, "the payment does not cover the interest"},
      {1000, 0.01, -50, "a negative payment"},
  };
  for (const NoTerm &c : none)
    EXPECT_EQ(cm_calc_pool_remterm(nullptr, c.balance, c.rate, c.payment), -1.0) << c.why;
}

} // namespace
