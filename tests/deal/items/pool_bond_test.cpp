// A pool's bond record copied for a cluster's representative: the copy owns its own bond
// block, so the member and the representative can each be freed.
#include <gtest/gtest.h>

#include "deal/items/pool_bond.h"
#include "deal/items/pools.h"
#include "deal/record/deal_alloc.h"

#include "api/ocmo_pibond.h"

namespace {

TEST(PoolBond, CopyOwnsItsBondBlock) {
  pi_bond *member = cmo_alloc_record<pi_bond>(nullptr);
  member->bd_coupons_per_year = 2;
  member->pib = cmo_alloc_record<pibond>(nullptr);
  member->pib->pib_coupon = 6.0;
  member->pib->pib_freq = 2;
  pi_bond *copy = cm_copy_pi_bond(nullptr, member);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->pib, nullptr);
  EXPECT_NE(copy->pib, member->pib);
  EXPECT_EQ(copy->bd_coupons_per_year, 2);
  EXPECT_EQ(copy->pib->pib_coupon, 6.0);
  EXPECT_EQ(copy->pib->pib_freq, 2);
  cm_free_pi_bond(nullptr, member);
  EXPECT_EQ(member, nullptr);
  EXPECT_EQ(copy->pib->pib_coupon, 6.0); // still readable: not the member's block
  cm_free_pi_bond(nullptr, copy);
}

TEST(PoolBond, CopyOfARecordWithoutBlock) {
  pi_bond line{};
  line.bd_initialised = 1;
  pi_bond *copy = cm_copy_pi_bond(nullptr, &line);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->pib, nullptr);
  EXPECT_EQ(copy->bd_initialised, 1);
  cm_free_pi_bond(nullptr, copy);
  EXPECT_EQ(cm_copy_pi_bond(nullptr, nullptr), nullptr);
}

} // namespace
