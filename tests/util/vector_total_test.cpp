// Totals of the first values of a vector.
#include <gtest/gtest.h>

#include "util/vector_total.h"

namespace {

TEST(VectorTotal, FirstValues) {
  const double v[] = {1.5, 2.25, -0.75, 100.0};
  struct Case {
    int32_t n;
    double expected;
  } cases[] = {{0, 0.0}, {-3, 0.0}, {1, 1.5}, {3, 1.5 + 2.25 - 0.75}, {4, 103.0}};
  for (const Case &c : cases) EXPECT_DOUBLE_EQ(tot_vect(v, c.n), c.expected) << c.n;
}

} // namespace
