// Prepayment and default permissions of a student loan: how a permission follows the deal's
// all-status setting, and the table of what each status allows, before and after the shift.
#include <gtest/gtest.h>

#include "collateral/studentloans/permissions.h"
#include "deal/items/student_loan.h"

namespace {

TEST(StudentLoanPermissions, PermissionFollowsTheSetting) {
  struct Case {
    int32_t perm, v, moved;
    const char *why;
  } cases[] = {
      {0, 2, 2, "0 takes the setting"},  {0, 3, 0, "but 3 as 0"},
      {2, 1, 1, "2 goes to 1 on a 1"},   {2, 3, 2, "and stays otherwise"},
      {3, 0, 0, "3 takes the setting"},  {3, 3, 3, "including 3"},
      {1, 0, 1, "1 never moves"},        {1, 3, 1, "1 never moves"},
  };
  for (const Case &c : cases) EXPECT_EQ(cm_stl_move_perm(c.perm, c.v), c.moved) << c.why;
}

TEST(StudentLoanPermissions, WhatEachStatusAllows) {
  // Expected by permission 0..3 in a period after the shift, then during the shift.
  struct Case {
    int32_t status;
    int32_t after[4], during[4];
  } cases[] = {
      {CMO_STL_SCHOOL, {0, 1, 1, 0}, {0, 0, 0, 0}},
      {CMO_STL_GRACE, {0, 1, 1, 0}, {0, 0, 0, 0}},
      {CMO_STL_DEFERRAL, {0, 1, 1, 0}, {0, 0, 0, 0}},
      {CMO_STL_FORBEARANCE, {0, 1, 0, 0}, {0, 0, 0, 0}},
      {CMO_STL_REPAY, {1, 1, 1, 1}, {1, 1, 1, 1}},
      {CMO_STL_IN_IBR, {1, 1, 1, 0}, {1, 1, 1, 0}},
      {CMO_STL_POST_IBR, {1, 1, 1, 1}, {1, 1, 1, 1}},
  };
  for (const Case &c : cases)
    for (int32_t perm = 0; perm < 4; ++perm) {
      EXPECT_EQ(cm_stl_status_allows(c.status, perm, 6, 5), c.after[perm])
          << stl_status_list[c.status] << " permission " << perm << " after the shift";
      EXPECT_EQ(cm_stl_status_allows(c.status, perm, 5, 5), c.during[perm])
          << stl_status_list[c.status] << " permission " << perm << " in the shift";
    }
  // With STL_PREP_ALL_STATUS 2 a FORBEARANCE loan does not prepay while a DEFERRAL loan does.
  const int32_t perm = cm_stl_move_perm(3, 2);
  EXPECT_EQ(cm_stl_status_allows(CMO_STL_FORBEARANCE, perm, 1, 0), 0);
  EXPECT_EQ(cm_stl_status_allows(CMO_STL_DEFERRAL, perm, 1, 0), 1);
  EXPECT_EQ(cm_stl_status_allows(7, 0, 1, 0), 0) << "outside the table";
}

} // namespace
