// Tests of the price text in ticks, of rate conversion through the total return, and of the
// weighted average, including the defined results for a zero denominator and zero weights.
#include "util/bond_calc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// A negative denominator asks for half ticks: 99.515625 * 64 = 6369 halves, which is 99 points and
// 33 halves, so 16 ticks and a plus. Rounding comes before the split into points and ticks:
// 99.984375 * 32 = 3199.5 becomes 3200, thus 100-00 and not 99-32.
TEST(BondCalc, PriceFormat) {
  struct Case {
    double price;
    int32_t denominator;
    const char *expected;
    const char *reason;
  } cases[] = {
      {99.5, 32, "99-16", "32nds"},
      {99.515625, -32, "99-16+", "an odd 64th is a plus"},
      {99.5, -32, "99-16 ", "an even 64th gets a blank"},
      {-0.5, 32, "-0-16", "the sign is written when the points are 0"},
      {-1.5, 32, "-1-16", "the points carry the sign"},
      {99.984375, 32, "100-00", "half a tick rounds up into the next point"},
      {99.98, 32, "99-31", "below half a tick"},
      {101.25, 8, "101-02", "eighths"},
      {101.0625, -8, "101-00+", "half an eighth"},
      {99.5, 0, "100-00", "denominator 0 is taken as 1: whole points, rounded"},
      {99.4, 0, "99-00", "denominator 0 is taken as 1"},
      {-99.5, 0, "-100-00", "denominator 0, negative"},
      {99.5, INT32_MIN, "99-1073741824 ", "halves of 1/2^31: 2^32 ticks a point fit"},
      {1e10, 32, "10000000000-00", "points beyond 32 bits keep their digits"},
      {-1e10, -2, "-10000000000-00 ", "and their sign"},
      {std::nan(""), 32, "nan-00", "not a number has no ticks"},
      {1e40, 32, "1000000000000000030378602842700", "cut at the 31 characters of the buffer"},
  };
  for (const Case &c : cases) {
    // The text starts out filled so that a call that writes nothing is noticed. The 32 bytes are
    // the 31 characters of the longest result and the terminator.
    char text[32] = "garbage";
    EXPECT_EQ(price_format(c.price, c.denominator, text), text);
    EXPECT_STREQ(text, c.expected) << c.price << " / " << c.denominator << ": " << c.reason;
  }
}

struct Period {
  int32_t m1, d1, y1, m2, d2, y2;
};

// Takes the dates as one Period so that a table row stays short; tot_return__eq wants them as six
// numbers, each date in the order month, day, year.
double convert(double rate, int32_t from, int32_t to, int32_t f, int32_t b1, int32_t b2,
               Period p) {
  return tot_return__eq(rate, from, to, f, b1, b2, p.m1, p.d1, p.y1, p.m2, p.d2, p.y2);
}

// Each conversion goes through the total return of the period. In the table quote 1 is compounded
// at the frequency, 2 is simple, 3 is per coupon period and 4 is the total return itself. For
// example 6% simple over 180 of 360 days returns 3%, and a return of 5% over the same days is 10%
// simple.
TEST(BondCalc, TotalReturnConversions) {
  const Period year{1, 1, 2005, 1, 1, 2006};   // 360 days under code 1, 365 actual
  const Period half{1, 1, 2005, 7, 1, 2005};   // 180 days under code 1
  // Bad dates and a missing but needed frequency give TOT_RETURN_BAD, whereas a valid period of no
  // days gives 0. The rate of -300 compounds from 1 - 3 = -2, which is taken as 0, so the result
  // is a loss of 100%.
  struct Case {
    double rate;
    int32_t from, to, frequency, from_basis, to_basis;
    Period period;
    double expected;
    const char *reason;
  } cases[] = {
      {6, 1, 2, 2, 1, 1, year, (1.03 * 1.03 - 1) * 100, "6% semi-annual earns 6.09% a year"},
      {6.09, 2, 1, 2, 1, 1, year, 6.0, "and back"},
      {6, 2, 2, 2, 1, 1, half, 6.0, "same quote, same code: the rate"},
      {6, 2, 2, 0, 7, 7, half, 6.0, "simple to simple needs no frequency"},
      {6, 2, 3, 2, 1, 1, half, 6.0, "one coupon period: simple is per-period"},
      {6, 2, 2, 2, 1, 8, year, 6.0 * 365 / 365, "30/360 year = 1 actual year of 365"},
      {6, 2, 2, 2, 1, 7, year, 6.0 * 360 / 365, "to actual/360 over 365 days"},
      {5, 4, 2, 2, 1, 1, half, 10.0, "quote 4: the rate is the total return"},
      {6, 2, 4, 2, 1, 1, half, 3.0, "to quote 4: the total return"},
      {-300, 1, 2, 1, 1, 1, year, -100.0, "a base below 0 takes the power as 0"},
      {6, 2, 1, 2, 1, 1, {3, 1, 2005, 2, 1, 2005}, TOT_RETURN_BAD, "start after end"},
      {6, 2, 1, 2, 1, 1, {2, 29, 2005, 3, 1, 2005}, TOT_RETURN_BAD, "invalid start"},
      {6, 2, 2, 2, 1, 1, {3, 1, 2005, 3, 1, 2005}, 0.0, "no days"},
      {6, 2, 2, 2, 4, 4, {1, 30, 2005, 1, 31, 2005}, 0.0, "30E/360 counts 0 days"},
      {6, 1, 2, 0, 1, 1, half, TOT_RETURN_BAD, "compound from-quote without frequency"},
      {6, 2, 3, 0, 1, 1, half, TOT_RETURN_BAD, "per-period to-quote without frequency"},
  };
  for (const Case &c : cases)
    EXPECT_NEAR(convert(c.rate, c.from, c.to, c.frequency, c.from_basis, c.to_basis, c.period),
                c.expected, 1e-9)
        << c.reason;
}

// The way back swaps the quotes and the day-count codes together, so the original rate must return
// although codes 9 and 7 may count the uneven period differently.
TEST(BondCalc, CompoundRoundTrip) {
  const Period p{3, 15, 2005, 11, 2, 2006};
  for (int32_t f : {1, 2, 4, 12}) {
    double simple = convert(5.25, 1, 2, f, 9, 7, p);
    EXPECT_NEAR(convert(simple, 2, 1, f, 7, 9, p), 5.25, 1e-9) << f;
  }
}

// The second weights multiply the first: (1*2 + 2*1 + 3*0) / (2 + 1 + 0) = 4/3. A single value is
// returned before its weight matters, so n = 1 with weight 0 gives the value, while three values
// with zero weights give 0 instead of a division by zero.
TEST(BondCalc, WeightedAverage) {
  const double values[] = {1, 2, 3};
  const double weights[] = {1, 1, 2};
  const double weights2[] = {2, 1, 0};
  const double zero[] = {0, 0, 0};
  EXPECT_DOUBLE_EQ(wtavg(3, values, weights, nullptr), 9.0 / 4);
  EXPECT_DOUBLE_EQ(wtavg(3, values, weights, weights2), 4.0 / 3);
  EXPECT_DOUBLE_EQ(wtavg(1, values, zero, nullptr), 1.0) << "n = 1: the first value";
  EXPECT_DOUBLE_EQ(wtavg(3, values, zero, nullptr), 0.0) << "zero weights: no average";
  EXPECT_DOUBLE_EQ(wtavg(0, values, weights, nullptr), 0.0) << "nothing to average";
}

TEST(BondCalc, WinFabs) {
  EXPECT_EQ(win_fabs(-2.5), 2.5);
  EXPECT_EQ(win_fabs(2.5), 2.5);
  EXPECT_EQ(win_fabs(0.0), 0.0);
}

} // namespace
