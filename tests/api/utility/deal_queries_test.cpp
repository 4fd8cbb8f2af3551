// The small questions of an opened deal: used CUSIPs, index names, group membership of pools and
// groups, independence, and the reports of numbers out of range.
#include "api/ocmo_queries.h"

#include <gtest/gtest.h>

#include <string>

#include "api/handle/opened_deal.h"

namespace {

// A refused number gives a null pointer and a message with that number, while a CUSIP that is
// merely absent gives an empty string.
TEST(DealQueries, UsedCusipsAndIndexNames) {
  OpenedDeal open{"PLAINDEAL"};
  ASSERT_NE(open.h, nullptr);
  const char *cusip = ocmo_tr_used_cusip(open.h, 1);
  ASSERT_NE(cusip, nullptr);
  EXPECT_STREQ(cusip, "") << "the deal file gives none";
  EXPECT_EQ(ocmo_tr_used_cusip(open.h, open.h->ocmo_ntranches + 1), nullptr);
  EXPECT_EQ(open.last_error(), "Bad tranche# " + std::to_string(open.h->ocmo_ntranches + 1) + " ");
  // A negative index is not an error in itself: -1 and -999 have fixed names, while -2 below is
  // refused.
  EXPECT_STREQ(ocmo_index_name(open.h, -1, 0), "STEPUP");
  EXPECT_STREQ(ocmo_index_name(open.h, -999, 1), "DUMMY");
  const char *first = ocmo_index_name(open.h, 0, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_STRNE(first, "");
  EXPECT_NE(ocmo_index_name(open.h, 0, 1), nullptr);
  EXPECT_EQ(ocmo_index_name(open.h, -2, 0), nullptr);
  EXPECT_EQ(open.last_error(), "Bad index# -2 ");
}

TEST(DealQueries, GroupsAndPools) {
  OpenedDeal open{"PLAINDEAL"};
  ASSERT_NE(open.h, nullptr);
  pool *p = open.deal()->run.pools;
  ASSERT_NE(p, nullptr);
  // The highest group number gives the nearest number out of range, top + 1, whatever groups the
  // deal has; -1 tests the lower end.
  const int32_t top = open.deal()->max_groupno;
  EXPECT_EQ(ocmo_pool_is_in_group(open.h, p, 0), 1) << "group 0 holds every pool";
  EXPECT_EQ(ocmo_pool_is_in_group(open.h, p, -1), 0);
  EXPECT_EQ(ocmo_pool_is_in_group(open.h, p, top + 1), 0);
  // Group 0 counts as inside itself, so the zeros below come from the number out of range, first
  // as the inner group and then as the outer one.
  EXPECT_EQ(ocmo_group_is_in_group(open.h, 0, 0), 1);
  EXPECT_EQ(ocmo_group_is_in_group(open.h, top + 1, 0), 0) << "out of range, no error";
  EXPECT_EQ(ocmo_group_is_in_group(open.h, 0, -1), 0);
  EXPECT_EQ(ocmo_independent_groups(open.h, 0, 0), 0) << "no INDEPENDENT declaration";
}

} // namespace
