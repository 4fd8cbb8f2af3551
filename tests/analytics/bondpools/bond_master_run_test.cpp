// A bond master deal run through the public interface: every pool goes to the bond-data
// projection service, which names what the pool record still lacks.
#include <gtest/gtest.h>

#include <string>

#include "api/handle/opened_deal.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"

namespace {

TEST(BondMasterRun, PoolsGoToTheBondProjection) {
  OpenedDeal d("B#MASTER", std::string(OCMO_TEST_DATA) + "/bondpools");
  ASSERT_NE(d.h, nullptr);
  ASSERT_EQ(d.last_error(), "");
  double speeds[2] = {0.0, 0.0};
  ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  EXPECT_EQ(d.last_error(), "Bond data block pibond (bond_get_bdc) of pool BOND1 is not supported yet");
}

} // namespace
