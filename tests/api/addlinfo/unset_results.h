// The check that a request left every result of the record at its unset value.
#pragma once

#include <gtest/gtest.h>

#include "api/ocmo_addl_info.h"

// Every result of the record at its unset value.
inline void expect_all_unset(const OCMO_ADDL_INFO &i) {
  EXPECT_EQ(i.retval_int, -32761);
  EXPECT_EQ(i.retval_long, -33332761);
  EXPECT_EQ(i.retval_dbl, -1e29);
  EXPECT_EQ(i.retval_vint, nullptr);
  EXPECT_EQ(i.retval_vlong, nullptr);
  EXPECT_EQ(i.retval_vdbl, nullptr);
  EXPECT_EQ(i.retval_vstr, nullptr);
  EXPECT_EQ(i.retval_vptr, nullptr);
  EXPECT_EQ(i.retval_ptr, nullptr);
  EXPECT_EQ(i.retval_ptr2, nullptr);
}
