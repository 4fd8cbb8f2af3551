// The handle's yield curve at a maturity and a pool's user-data word, through the public calls.
#include "api/ocmo_collat_utility.h"

#include <gtest/gtest.h>

#include "api/handle/opened_deal.h"
#include "deal/items/pool_record.h"
#include "deal/items/pool_userdata.h"

namespace {

// At 3.0, halfway between the nodes 1.0 and 5.0, the yield is interpolated: 4.0 + (3 - 1) / (5 -
// 1) * (5.0 - 4.0) = 4.5.
TEST(CollateralCalls, TheYieldCurveAtAMaturity) {
  OpenedDeal open{"PLAINDEAL"};
  ASSERT_NE(open.h, nullptr);
  double nodes[] = {1.0, 5.0, 10.0};
  double vals[] = {4.0, 5.0, 6.0};
  open.h->ocmo_yldcrv_nodes = nodes;
  open.h->ocmo_yldcrv_vals = vals;
  open.h->ocmo_yldcrv_n_nodes = 3;
  double used = -1.0;
  EXPECT_DOUBLE_EQ(ocmo_yldcrv_yield_at_maturity(open.h, 3.0, &used), 4.5);
  EXPECT_DOUBLE_EQ(used, 3.0);
  EXPECT_DOUBLE_EQ(ocmo_yldcrv_yield_at_maturity(open.h, 20.0, nullptr), 6.0) << "past the last node";
  // Nodes and count stay set, so the refusal can only come from the missing values.
  open.h->ocmo_yldcrv_vals = nullptr;
  EXPECT_DOUBLE_EQ(ocmo_yldcrv_yield_at_maturity(open.h, 3.0, &used), 0.0) << "a refusal";
  EXPECT_EQ(open.last_error(), "OCMO_YLDCRV_YIELD_AT_MATURITY: missing yldcrv_vals vector");
  // The arrays are locals that end before the opened deal does, so its teardown must not find them
  // on the handle.
  open.h->ocmo_yldcrv_nodes = nullptr;
  open.h->ocmo_yldcrv_n_nodes = 0;
}

TEST(CollateralCalls, APoolsUserDataWord) {
  OpenedDeal open{"PLAINDEAL"};
  ASSERT_NE(open.h, nullptr);
  pool *p = open.deal()->run.pools;
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(ocmo_get_collat_userdata(open.h, nullptr), nullptr);
  // Checked before the set below, and only while the pool's internal block is not private to it.
  if (!cm_pi_internal_is_private(p)) {
    EXPECT_EQ(ocmo_get_collat_userdata(open.h, p), nullptr) << "a shared block holds none";
  }
  int word = 0;
  cmo_set_pi_userdatap(open.deal(), &word, p);
  EXPECT_EQ(ocmo_get_collat_userdata(open.h, p), &word);
  // The deal keeps the address of a local, so it is cleared before that local ends.
  cmo_set_pi_userdatap(open.deal(), nullptr, p);
}

} // namespace
