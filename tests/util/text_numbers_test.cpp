// Tests of the text side of numbers: trailing-zero trimming, needed decimals, truncation to
// decimals, rounding to a step, interpolation, the date-triple reader and month lengths.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "util/text.h"

namespace {

std::string trimmed(const std::string &in, int32_t length, int32_t limit) {
  std::vector<char> buf(in.begin(), in.end());
  buf.push_back('\0');
  if (limit == INT32_MIN)
    trim_float_decimals(buf.data(), length);
  else
    trim_float_decimals_limited(buf.data(), length, limit);
  return buf.data();
}

constexpr int32_t kUnlimited = INT32_MIN; // selects trim_float_decimals

TEST(TextNumbers, TrimFloatDecimals) {
  struct Case {
    std::string in;
    int32_t length, limit;
    std::string out;
    const char *reason;
  } cases[] = {
      {"1.500000", 0, kUnlimited, "1.5", "zeros go"},
      {"2.000", 0, kUnlimited, "2", "then the point left last"},
      {"X=10.2500", 0, kUnlimited, "X=10.25", "the number ends a longer text"},
      {"rate}", 0, kUnlimited, "rate}", "not ending in a number: unchanged"},
      {"100", 0, kUnlimited, "100", "no decimal point: the integer's zeros stay"},
      {"", 0, kUnlimited, "", "empty text"},
      {"1.500 7", 5, kUnlimited, "1.5", "the given length marks the number's end"},
      {"0.123000000000", 0, 9, "0.123", "limited to 9 zeros: all of them"},
      {"0.123000000000", 0, 4, "0.12300000", "at most the limit"},
      {"2.000", 0, 9, "2.", "the limited form never removes the point"},
      {"2.500", 0, 0, "2.500", "a limit below 1 removes nothing"},
  };
  for (const Case &c : cases) EXPECT_EQ(trimmed(c.in, c.length, c.limit), c.out) << c.reason;
}

TEST(TextNumbers, FloatDecimals) {
  struct Case {
    double value;
    int32_t minimum, maximum, expected;
  } cases[] = {
      {1.5, 0, 6, 1}, {2.0, 0, 6, 0}, {2.0, 2, 6, 2}, {0.125, 0, 2, 2},
      {0.1 + 0.2, 0, 10, 1}, {1.23456789, 0, 4, 4}, {7.5, 3, 0, 0}, {-0.25, 0, 8, 2},
  };
  for (const Case &c : cases)
    EXPECT_EQ(float_decimals(c.value, c.minimum, c.maximum), c.expected) << c.value << " " << c.maximum;
}

TEST(TextNumbers, TruncdblTruncatesWithinTolerance) {
  struct Case {
    double value;
    int32_t decimals;
    double expected;
    const char *reason;
  } cases[] = {
      {2.675, 2, 2.67, "truncated"},
      {1.15, 2, 1.15, "the double just below 1.15 counts as 1.15"},
      {0.29, 2, 0.29, "not 0.28"},
      {-1.234, 2, -1.24, "toward minus infinity"},
      {1.999, 0, 1.0, "no decimals"},
      {12345.678901, 4, 12345.6789, "four decimals"},
      {3.0, 3, 3.0, "already exact"},
      {1e20, 2, 1e20, "large value"},
  };
  for (const Case &c : cases) EXPECT_DOUBLE_EQ(truncdbl(c.value, c.decimals), c.expected) << c.reason;
}

TEST(TextNumbers, CeilToStep) {
  struct Case {
    double value, step, tolerance, expected;
    const char *reason;
  } cases[] = {
      {2.3, 1, 1e-9, 3, "ceiling"},
      {-2.3, 1, 1e-9, -2, "ceiling of a negative value"},
      {2.3, -1, 1e-9, 2, "a negative step floors"},
      {-2.3, -1, 1e-9, -3, "floor of a negative value"},
      {2.0000000001, 1, 1e-9, 2, "within tolerance of a multiple"},
      {2.9999999999, -1, 1e-9, 3, "within tolerance from below, floor mode"},
      {5, 0, 1e-9, 5, "zero step"},
      {0.1234, 0.125, 1e-9, 0.125, "eighths"},
      {0.375, 0.125, 1e-9, 0.375, "exact multiple"},
      {1e40, 1, 1e-9, 1e40, "value far beyond the step"},
      {1e9 + 0.3, 1e-12, 1e-9, 1e9 + 0.3, "negligible step"},
      {0, 1, 1e-9, 0, "zero value"},
  };
  for (const Case &c : cases)
    EXPECT_DOUBLE_EQ(orvex_ceil(c.value, c.step, c.tolerance), c.expected) << c.reason;
}

TEST(TextNumbers, LinearInterpolation) {
  EXPECT_DOUBLE_EQ(linappr(0, 10, 10, 20, 5), 15);
  EXPECT_DOUBLE_EQ(linappr(0, 10, 10, 20, 20), 30) << "extrapolated";
  EXPECT_DOUBLE_EQ(linappr(3, 7, 3, 9, 100), 7) << "equal x: y1";
}

TEST(TextNumbers, Buff2Date) {
  struct Case {
    const char *text;
    int32_t month, day, year;
    const char *reason;
  } cases[] = {
      {"12/15/2026", 12, 15, 2026, "slashes"},
      {"1 2 99", 1, 2, 99, "spaces"},
      {"3// /4 /  2001", 3, 4, 2001, "runs of both"},
      {"7/8", 7, 8, 0, "a missing number reads as 0"},
  };
  for (const Case &c : cases) {
    int32_t date[3] = {-1, -1, -1};
    buff2date(c.text, date);
    EXPECT_EQ(date[0], c.month) << c.reason;
    EXPECT_EQ(date[1], c.day) << c.reason;
    EXPECT_EQ(date[2], c.year) << c.reason;
  }
  int32_t date[3] = {1, 2, 3};
  buff2date("", date);
  buff2date(nullptr, date);
  EXPECT_EQ(date[0] * 100 + date[1] * 10 + date[2], 123) << "empty or absent text: untouched";
}

// Gregorian leap years: divisible by 4, except centuries not divisible by 400.
TEST(TextNumbers, DaysInMonth) {
  struct Case {
    int32_t month, year, days;
  } cases[] = {
      {2, 1900, 28}, {2, 2000, 29}, {2, 2024, 29}, {2, 2025, 28}, {1, 2025, 31}, {4, 2025, 30},
      {12, 2025, 31}, {0, 2025, 0}, {13, 2025, 0}, {-1, 2025, 0},
  };
  for (const Case &c : cases) EXPECT_EQ(orvex_days_in_month(c.month, c.year), c.days) << c.month << "/" << c.year;
}

} // namespace
