// Two runs of the clean-up call deal CALLPAR with a termination date on one handle: a fast run
// calls before the termination date, a slow one would call after it and so ends at termination.
// The call period the first run leaves on the deal clock must be gone before the second run's
// collateral runs (the run's set-up clears it ahead of the collateral): a pending call would
// take the place of the termination there. The second run must equal a first run on a fresh
// handle.
#include <gtest/gtest.h>

#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "clock/clock_setup.h"
#include "deal/items/group_record.h"
#include "deal/record/deal.h"
#include "deal/runstate/groups.h"
#include "payment/redemption/redemption_fixture.h"

namespace {

// The termination date as a caller sets it, which also gives the deal its termination period.
void terminate_in_2028(RedemptionDeal &d) { cm_set_deal_terminate_date(d.deal(), 20280225, 0); }

void run_at(RedemptionDeal &d, double cpr) {
  double speeds[2] = {0.0, cpr};
  d.h->ocmo_do_optredeems[OCMO_OPTRTYPE_OPTIONAL] = 2;
  ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
}

} // namespace

TEST(CallRerun, TheEarlierRunsCallLeavesTheTerminationInForce) {
  constexpr double kFast = 60.0, kSlow = 5.0;
  RedemptionDeal fresh("CALLPAR");
  ASSERT_NE(fresh.h, nullptr) << fresh.open_error();
  terminate_in_2028(fresh);
  ASSERT_NO_FATAL_FAILURE(run_at(fresh, kSlow));
  const int32_t slow_end = fresh.deal()->store.last_stored_per;
  constexpr int32_t kTerminatePer = 49; // February 2028, from the first pay date of February 2024
  ASSERT_EQ(slow_end, kTerminatePer) << "the slow run ends at termination";

  RedemptionDeal twice("CALLPAR");
  ASSERT_NE(twice.h, nullptr) << twice.open_error();
  terminate_in_2028(twice);
  ASSERT_NO_FATAL_FAILURE(run_at(twice, kFast));
  const int32_t fast_call = twice.deal()->store.last_stored_per;
  ASSERT_LT(fast_call, slow_end) << "the fast run calls before termination";
  ASSERT_NO_FATAL_FAILURE(run_at(twice, kSlow));

  EXPECT_EQ(twice.deal()->store.last_stored_per, slow_end);
  const mb &a = fresh.deal()->v_groups[0]->run.gp_mb;
  const mb &b = twice.deal()->v_groups[0]->run.gp_mb;
  const int32_t n = slow_end - fresh.deal()->clock.startper + 1;
  for (int32_t p = 1; p <= n; ++p) {
    EXPECT_DOUBLE_EQ(b.mb_vprincipal[p], a.mb_vprincipal[p]) << "collateral period " << p;
    EXPECT_DOUBLE_EQ(b.mb_vbalance[p], a.mb_vbalance[p]) << "collateral period " << p;
  }
}
