// The whole-loan balance check at the end of a payment month: the deal balance against group 0's
// collateral balance, reported beyond the WRITEDOWN_0LOSS tolerance (here its default, 0.05) in
// a deal that pays monthly, at the moderate error-check level.
#include "payment/period/whole_loan_balance_check.h"

#include <gtest/gtest.h>

#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "deal/items/tolerances.h"
#include "deal/record/teardown.h"
#include "payment/rules/class_fixture.h"
#include "support/taking_trap.h"
#include "util/error_record.h"

namespace {

TEST(WholeLoanBalanceCheck, ADealBalanceOffTheCollateralIsReported) {
  struct Case {
    double deal_bal, coll_bal;
    int32_t clock_months;
    uint8_t nonmonthly_blocks;
    int32_t errchk;
    const char *message; // nullptr: nothing reported
    const char *why;
  };
  const Case cases[] = {
      {1000000.0, 1000000.10, 1, 0, CMO_ERRCHK_MODERATE,
       "After pay period, deal bal = $ 1000000.00, but coll bal = $ 1000000.10",
       "ten cents apart: beyond the tolerance"},
      {1000000.10, 1000000.0, 1, 0, CMO_ERRCHK_MODERATE,
       "After pay period, deal bal = $ 1000000.10, but coll bal = $ 1000000.00",
       "the bonds above the collateral count the same"},
      {1000000.0, 1000000.04, 1, 0, CMO_ERRCHK_MODERATE, nullptr, "within the tolerance"},
      {1000000.0, 900000.0, 3, 0, CMO_ERRCHK_MODERATE, nullptr, "a quarterly deal clock"},
      {1000000.0, 900000.0, 1, 1, CMO_ERRCHK_MODERATE, nullptr, "a block pays quarterly"},
      {1000000.0, 900000.0, 1, 0, CMO_ERRCHK_MODERATE - 1, nullptr, "below the moderate level"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    ExpectDeal d;
    d.deal.vect_len = 12;
    group *g0 = cm_setup_group(&d.deal, 0);
    d.deal.clock.collatper = 2;
    g0->run.gp_mb.mb_vbalance[2] = c.coll_bal;
    d.deal.items.rules.run.pay.cmo_deal_bal = c.deal_bal;
    d.deal.clock.clock_months = c.clock_months;
    d.deal.clock.has_nonmonthly_blocks = c.nonmonthly_blocks;
    d.deal.errp->errchk_level = c.errchk;
    d.deal.tol.cmo_tolerance_defaults[CMO_TOL_WRITEDOWN_0LOSS] = 0.05;
    // A plain whole-loan run that nothing explains.
    d.deal.cmo_accept_extended_index_list = 1;
    TakingTrap trap(&d.deal, true);
    EXPECT_EQ(d.run([&] { cm_check_wl_bals(&d.deal); }), "");
    if (c.message)
      EXPECT_TRUE(trap.took(c.message)) << (trap.messages.empty() ? "" : trap.messages[0]);
    else
      EXPECT_TRUE(trap.messages.empty()) << trap.messages[0];
    cmo_groups_free(&d.deal);
  }
}

} // namespace
