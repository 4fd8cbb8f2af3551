// The prepayment callback of the tax pricing run for pools of child deals, on a parsed re-REMIC
// tree (api/utility/reremic_tree.h): a pool takes the pricing speeds of the group of the top
// deal's pools that draw cash from it; pools behind top-deal pools of two groups, and pools
// behind none, fail with the pool's name and that of its own deal; a failed query inside the
// run's callback bracket stops the run once the callback returns.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "api/ocmo_speeds.h"
#include "api/tax/pricing_run.h"
#include "api/utility/reremic_tree.h"
#include "deal/errors/user_callback.h"
#include "support/taking_trap.h"

namespace {

TEST(TaxPrepayOfAChildPool, SpeedsOfTheGroupOfItsTopDealPools) {
  ReremicTree t;
  ASSERT_NE(t.h, nullptr) << t.error();
  auto &speeds = t.top()->hdr.pricing_speeds;
  speeds.assign(3, cmo_pricing_vector{});
  speeds[1] = {OCMOSPDT_CPR, 1, {0.0, 6.0}};
  speeds[2] = {OCMOSPDT_PSA, 2, {0.0, 150.0, 250.0}};
  std::vector<double> out(5, -1.0);
  // MID's G2 stands only behind the top deal's pool for MID's B, in group 2.
  cm_pptax_prepay_fcn(t.h, t.pool_of("MIDDEAL", 1), 0, 0, 3, out.data());
  EXPECT_EQ(out, (std::vector<double>{-1.0, 150.0, 250.0, 250.0, -1.0}));
  EXPECT_EQ(t.h->ocmo_cfassum.cfa_speed_type, OCMOSPDT_PSA);

  TakingTrap trap(t.top());
  struct Case {
    int pool_no;
    const char *message;
  } cases[] = {
      {0, "Pool F1 of deal BOTDEAL supports multiple groups.  I don't know how to run tax in this "
          "case"},
      {1, "Can't find pricing speed for pool F2"},
  };
  for (const Case &c : cases) {
    trap.messages.clear();
    cm_pptax_prepay_fcn(t.h, t.pool_of("BOTDEAL", c.pool_no), 0, 0, 3, out.data());
    ASSERT_EQ(trap.messages.size(), 1u) << c.message;
    EXPECT_NE(trap.messages[0].find(c.message), std::string::npos) << trap.messages[0];
  }
}

// The run calls the callback inside its bracket, where the query keeps its error to itself: the
// callback raises it again, and the run meets it after the callback. The speeds stay untouched.
TEST(TaxPrepayOfAChildPool, AFailedQueryStopsTheRunAfterTheCallback) {
  ReremicTree t;
  ASSERT_NE(t.h, nullptr) << t.error();
  cmop top = t.top();
  pool *resec = t.pool_of("MIDDEAL", 0);
  std::snprintf(resec->pi_pooltype, sizeof resec->pi_pooltype, "%s", "NOSUCH");
  std::vector<double> out(3, -1.0);
  {
    const cm_user_callback_scope scope(top);
    cm_pptax_prepay_fcn(t.h, t.pool_of("BOTDEAL", 0), 0, 0, 2, out.data());
  }
  EXPECT_EQ(out, (std::vector<double>{-1.0, -1.0, -1.0}));
  TakingTrap trap(top);
  cm_after_user_callback(top);
  ASSERT_EQ(trap.messages.size(), 1u) << "the failure is not lost";
  EXPECT_EQ(trap.messages[0].rfind("Bad tranche# ", 0), 0u) << trap.messages[0];
  std::snprintf(resec->pi_pooltype, sizeof resec->pi_pooltype, "%s", "A");
}

} // namespace
