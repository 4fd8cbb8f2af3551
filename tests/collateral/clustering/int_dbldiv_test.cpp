// The rounding quotient of the weighted averages, halves toward zero.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "collateral/clustering/int_dbldiv.h"

namespace {

// A negative quotient gets the same 0.499999 before its ceiling, so -2.4 comes out -1.
TEST(IntDblDiv, AddsJustUnderAHalfThenCutsTowardZero) {
  struct Case {
    double a, b;
    int32_t expected;
  } cases[] = {
      {5, 2, 2},       {26, 10, 3},     {-5, 2, -2},   {-26, 10, -2},
      {7, 2, 3},       {24, 10, 2},     {25, 10, 2},   {-24, 10, -1},
      {3599.6, 10, 360}, {0, 5, 0},     {1, 0, 0},     {-1, 0, 0},
      {1e10, 1, 0},    {-1e10, 1, 0},   {2147483646, 1, 2147483646},
  };
  for (const Case &c : cases) EXPECT_EQ(int_dbldiv(c.a, c.b), c.expected) << c.a << "/" << c.b;
  EXPECT_EQ(int_dbldiv(std::numeric_limits<double>::quiet_NaN(), 1), 0);
}

} // namespace
