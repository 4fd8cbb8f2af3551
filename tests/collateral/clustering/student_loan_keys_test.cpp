// The month-count key of the student-loan clustering: the integer square root of a count of
// months ahead, whole years (toward zero) of a count of months past.
#include "collateral/clustering/student_loan_keys.h"

#include <gtest/gtest.h>

namespace {

TEST(StudentLoanMonthsKey, SquareRootAheadAndYearsPast) {
  const struct {
    int32_t months, key;
  } cases[] = {{0, 0},     {1, 1},     {3, 1},    {4, 2},     {288, 16}, {289, 17},
               {360, 18},  {-11, 0},   {-12, -1}, {-35, -2},  {-36, -3}};
  for (const auto &c : cases) EXPECT_EQ(cm_cluster_stl_months_key(c.months), c.key) << c.months;
}

} // namespace
