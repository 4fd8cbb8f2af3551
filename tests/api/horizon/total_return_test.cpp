// The horizon-return arithmetic on small hand-made streams: monthly reinvestment to the horizon,
// payments the delay puts after the horizon discounted back, the four return modes, the
// not-computable cases and the bond-equivalent conversion.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "api/horizon/total_return.h"
#include "api/ocmo_horizon.h"

namespace {

// Six monthly payments on the 25th from January 2005, a horizon on 1 July 2005 (30/360: 180
// days after the settlement on 1 January), each payment 1.0 of interest and 2.0 of principal
// per 100 of face; the first payment after the horizon is on 25 July, six months after the
// first after settlement.
struct Stream {
  std::vector<int32_t> dates{0, 20050125, 20050225, 20050325, 20050425, 20050525, 20050625};
  std::vector<double> interest = std::vector<double>(7, 1.0);
  std::vector<double> principal = std::vector<double>(7, 2.0);
  std::vector<double> rates{0.0, 6.0};
  total_return_inputs in() const {
    return {6,           20050101,         20050701,     dates.data(), 100.0, 102.0, 6,
            interest.data(), principal.data(), 1, rates.data(), 0.0, OCMOTOTRET_DOLLARS};
  }
};

// 3.0 paid on the 25th of month i (1..6) grows at r percent a year, 30 days a month, for the
// 6 - i whole months to 25 June and then for the 6 days to 1 July.
double reinvested(double r, int32_t i) {
  return 3.0 * std::pow(1.0 + r / 1200.0, 6 - i) * (1.0 + r * 6.0 / 36000.0);
}

TEST(CalcTotalReturn, ReceivedPaymentsReinvestedMonthByMonthToTheHorizon) {
  Stream s;
  total_return_parts parts;
  const double total = calc_total_return(nullptr, s.in(), parts);
  double value = 0.0;
  for (int32_t i = 1; i <= 6; ++i) value += reinvested(6.0, i);
  EXPECT_DOUBLE_EQ(parts.interest, 6.0);
  EXPECT_DOUBLE_EQ(parts.principal, 12.0);
  EXPECT_NEAR(parts.reinvest, value - 18.0, 1e-12);
  EXPECT_DOUBLE_EQ(parts.price, 2.0);
  EXPECT_NEAR(total, value + 2.0, 1e-12);
}

TEST(CalcTotalReturn, ModesOfTheSameHoldingPeriod) {
  Stream s;
  total_return_parts dollars;
  const double money = calc_total_return(nullptr, s.in(), dollars);
  const double h = money / 100.0; // holding-period return: (value + P1 - P0) / P0
  struct Case {
    int32_t mode;
    double total, interest;
  } cases[] = {
      {OCMOTOTRET_HORIZON, h * 100.0, 6.0},
      {OCMOTOTRET_ANNUAL, h * 100.0 * 360.0 / 180.0, 6.0 * 2.0},
      {OCMOTOTRET_BEY, 200.0 * (std::pow(1.0 + h, 6.0 / 6.0) - 1.0), 200.0 * 0.06},
  };
  for (const Case &c : cases) {
    total_return_inputs in = s.in();
    in.mode = c.mode;
    total_return_parts parts;
    EXPECT_NEAR(calc_total_return(nullptr, in, parts), c.total, 1e-9) << c.mode;
    EXPECT_NEAR(parts.interest, c.interest, 1e-9) << c.mode;
  }
}

TEST(CalcTotalReturn, PaymentTheDelayPutsAfterTheHorizonIsDiscountedBack) {
  Stream s;
  s.dates[6] = 20050705; // four 30/360 days after the horizon
  s.rates = {0.0, 6.0, 6.0, 6.0, 6.0, 9.0};
  total_return_inputs in = s.in();
  in.nrates = 5;
  total_return_parts parts;
  calc_total_return(nullptr, in, parts);
  // Period 6 is discounted at the rate of period 5 (9 %, no floor) for 4 / 360 of a year.
  const double discounted = 1.0 / (1.0 + 9.0 * 0.01 * 4.0 / 360.0);
  EXPECT_NEAR(parts.interest, 5.0 + discounted, 1e-12);
  EXPECT_NEAR(parts.principal, 10.0 + 2.0 * discounted, 1e-12);
  // Periods 1 to 5 are reinvested: the rate of period k - 1 for the step into month k.
  double value = 0.0;
  for (int32_t i = 1; i <= 5; ++i) {
    double f = 3.0, rate = i == 1 ? 6.0 : s.rates[i - 1];
    for (int32_t k = i + 1; k <= 6; ++k) {
      rate = s.rates[std::min(k - 1, 5)];
      f *= 1.0 + rate / 1200.0;
    }
    value += f * (1.0 + rate * 6.0 / 36000.0);
  }
  EXPECT_NEAR(parts.reinvest, value - 15.0, 1e-12);
}

TEST(CalcTotalReturn, RatesAtOrBelowZeroEarnNoReinvestment) {
  for (double rate : {0.0, -3.0}) {
    Stream s;
    s.rates[1] = rate;
    total_return_parts parts;
    const double total = calc_total_return(nullptr, s.in(), parts);
    EXPECT_DOUBLE_EQ(parts.reinvest, 0.0) << rate;
    EXPECT_DOUBLE_EQ(total, 18.0 + 2.0) << rate;
  }
}

TEST(CalcTotalReturn, ReturnsThatCannotBeComputed) {
  struct Case {
    const char *why;
    void (*change)(total_return_inputs &);
  } cases[] = {
      {"settlement price 0.005", [](total_return_inputs &in) { in.p0 = 0.005; }},
      {"horizon price not computable", [](total_return_inputs &in) { in.p1 = 9999999.0; }},
      {"settlement price marked", [](total_return_inputs &in) { in.p0 = 8888888.0; }},
      {"negative month count", [](total_return_inputs &in) { in.months = -1; }},
      {"no periods", [](total_return_inputs &in) { in.n = 0; }},
      {"no rates", [](total_return_inputs &in) { in.nrates = 0; }},
      {"no payment dates", [](total_return_inputs &in) { in.pay_dates = nullptr; }},
      {"no interest vector", [](total_return_inputs &in) { in.interest = nullptr; }},
      {"annual return of a horizon at settlement",
       [](total_return_inputs &in) { in.horizon_date = in.settle_date, in.months = 0, in.mode = OCMOTOTRET_ANNUAL; }},
      {"bond-equivalent return of a horizon at settlement",
       [](total_return_inputs &in) { in.horizon_date = in.settle_date, in.months = 0, in.mode = OCMOTOTRET_BEY; }},
  };
  for (const Case &c : cases) {
    Stream s;
    total_return_inputs in = s.in();
    c.change(in);
    total_return_parts parts{1.0, 1.0, 1.0, 1.0};
    EXPECT_EQ(calc_total_return(nullptr, in, parts), OCMOTOTRET_NOT_COMPUTABLE) << c.why;
    for (double x : {parts.interest, parts.principal, parts.reinvest, parts.price})
      EXPECT_EQ(x, OCMOTOTRET_NOT_COMPUTABLE) << c.why;
  }
}

TEST(CalcTotalReturn, HorizonAtSettlementGivesThePriceChangeOnly) {
  Stream s;
  total_return_inputs in = s.in();
  in.horizon_date = in.settle_date;
  in.months = 0;
  in.mode = OCMOTOTRET_HORIZON;
  total_return_parts parts;
  EXPECT_DOUBLE_EQ(calc_total_return(nullptr, in, parts), 2.0);
  EXPECT_DOUBLE_EQ(parts.interest + parts.principal + parts.reinvest, 0.0);
}

TEST(CalcBey, HoldingPeriodReturnsAsSemiannualYields) {
  struct Case {
    double h, months, bey;
  } cases[] = {
      {0.03, 6.0, 6.0},
      {0.03, 12.0, 200.0 * (std::sqrt(1.03) - 1.0)}, // about 2.978
      {-1.0, 6.0, -200.0},
      {-1.5, 6.0, -300.0}, // 1 + h = -0.5: the sign is kept, 200 x (-0.5 - 1)
      {0.0, 3.0, 0.0},
  };
  for (const Case &c : cases) EXPECT_NEAR(calc_bey(c.h, c.months), c.bey, 1e-12) << c.h;
}

} // namespace
