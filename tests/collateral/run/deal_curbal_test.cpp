// The deal's current-balance vector: made with all its entries on first use, and every entry
// cleared again on a later call, the last one included.
#include "collateral/run/deal_curbal.h"

#include "collateral/run/rundeal_fixture.h"

namespace {

using namespace rundeal;

TEST_F(DealRun, CurrentBalancesClearedWhole) {
  EXPECT_TRUE(crun().vcurbal.empty()) << "made on first use";
  cm_zero_deal_vcurbal(deal);
  ASSERT_EQ(crun().vcurbal.size(), 1237u);
  crun().vcurbal[0] = 1.0;
  crun().vcurbal[1236] = 2.0;
  cm_zero_deal_vcurbal(deal);
  ASSERT_EQ(crun().vcurbal.size(), 1237u);
  for (double v : crun().vcurbal) EXPECT_EQ(v, 0.0);
}

} // namespace
