// A cluster that took a copy of its first bond member's bond record releases it, bond block and
// schedules included, when the cluster is freed without handing it to a representative (the
// leak check of the sanitizer build sees what is left).
#include <gtest/gtest.h>

#include "collateral/clustering/pool_accumulator.h"
#include "deal/items/pibond_vects.h"
#include "deal/items/pool_bond.h"
#include "deal/items/pools.h"

#include "api/ocmo_pibond.h"

namespace {

TEST(ClusterBond, AFreedClusterReleasesItsBondRecordWithTheBlock) {
  pi_bond member{};
  member.pib = cm_new_pibond();
  member.pib->pib_n_calls = 1;
  member.pib->pib_call_dates = static_cast<int32_t *>(cm_pibond_calloc(1, sizeof(int32_t)));
  member.pib->pib_call_prices = static_cast<double *>(cm_pibond_calloc(1, sizeof(double)));
  pclp acc = cm_new_cluster(nullptr);
  ASSERT_NE(acc, nullptr);
  acc->pcl_pibond = cm_copy_pi_bond(nullptr, &member);
  ASSERT_NE(acc->pcl_pibond, nullptr);
  ASSERT_NE(acc->pcl_pibond->pib, member.pib);
  cm_free_cluster(nullptr, acc);
  EXPECT_EQ(acc, nullptr);
  cm_free_pibond(member.pib);
}

} // namespace
