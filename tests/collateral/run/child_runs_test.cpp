// The payment-by-payment run of a child deal for its parent (the re-REMIC parent REREMD over
// KIDDEAL, paid month by month): a child whose payable range has ended is paid further only when
// its handle lets its assets run to their end, with the run-past-end flags saying so; a child
// outside the mode runs its whole series.
#include <gtest/gtest.h>

#include <string>

#include "api/ocmo_cashflows.h"
#include "api/ocmo_pmt_to_pmt.h"
#include "api/ocmo_tranchenum.h"
#include "collateral/run/child_runs.h"
#include "deal/runstate/collat_run_fields.h"
#include "payment/period/pmt_to_pmt_switch.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"
#include "support/child_run_services.h"
#include "support/reremic_parent.h"
#include "support/taking_trap.h"

namespace {

double one_smm(OCMO *, void *, int32_t, int32_t, int32_t, int32_t) { return 0.01; }

// The interest of the child's tranche A stored for `per`.
double a_interest(cmop kid, int32_t per) {
  cm_read_tranche_extended(kid, ocmo_tranchenum(kid->ocmop, "A"), per, 1.0, 0);
  return kid->store.dskio_rec[DSKIOFLD_INTEREST];
}

// The parent set up in the mode, before its first month.
struct InTheMode : ReremicParent {
  InTheMode() : ReremicParent("C KIDDEAL FNMA A 300000") {
    ocmo_set_pmt_to_pmt_mode(h, 0, one_smm, nullptr, OCMOCFS_MEMSTORE, nullptr);
  }
};

// The parent set up in the mode and paid through month 2: its child has run through period 2.
struct PaidTwoMonths : ReremicParent {
  PaidTwoMonths() : ReremicParent("C KIDDEAL FNMA A 300000") {
    ocmo_set_pmt_to_pmt_mode(h, 0, one_smm, nullptr, OCMOCFS_MEMSTORE, nullptr);
    for (int m = 1; m <= 2; ++m) ocmo_pay_1period(h, m, nullptr, nullptr, nullptr, nullptr);
  }
};

TEST(ChildRuns, PeriodsBeyondThePayableRangeArePaidOnlyWhenAssetsRunToTheEnd) {
  constexpr uint8_t kPastEnd = 1, kAssetsToEnd = 2, kPayingPastEnd = 4;
  struct Case {
    const char *why;
    int32_t till_end;     // the child handle's ocmo_run_asset_cf_till_end
    uint8_t asset_switch; // the child's asset-run switch
    bool paid;
    uint8_t flags;
  } cases[] = {
      {"the handle keeps to the range", 0, 0, false, 0},
      {"the handle runs the assets on", 1, 0, true, kPayingPastEnd | kPastEnd},
      {"and the child's switch lets them", 1, 1, true, kPayingPastEnd | kAssetsToEnd},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    PaidTwoMonths o;
    ASSERT_NE(o.h, nullptr) << o.error();
    ASSERT_EQ(handle_last_error(o.h), "");
    cmop kid = o.kid();
    cmo_collat_run &run = cm_collat_run(kid);
    ASSERT_EQ(run.cmo_cf_run_per, 2);
    ASSERT_GT(a_interest(kid, 2), 0.0);
    run.payable_thru_per = 2; // as when the child's run ended with its period 2
    kid->ocmop->ocmo_run_asset_cf_till_end = c.till_end;
    run.asset_run_till_end = c.asset_switch;
    EXPECT_TRUE(cm_run_pmt_to_pmt_child_cf(kid, 4));
    EXPECT_EQ(handle_last_error(o.h), "");
    EXPECT_EQ(run.cmo_cf_run_per, 4) << "the periods count as run either way";
    EXPECT_EQ(a_interest(kid, 3) > 0.0, c.paid);
    EXPECT_EQ(a_interest(kid, 4) > 0.0, c.paid);
    EXPECT_EQ(run.run_past_end, c.flags);
  }
}

// Taken out of the mode, the child runs its whole series at the first call.
TEST(ChildRuns, AChildOutsideTheModeRunsItsWholeSeries) {
  PaidTwoMonths o;
  ASSERT_NE(o.h, nullptr) << o.error();
  cmop kid = o.kid();
  cmo_collat_run &run = cm_collat_run(kid);
  cm_set_pmt_to_pmt_mode(kid, nullptr, false);
  EXPECT_TRUE(cm_run_pmt_to_pmt_child_cf(kid, 3));
  ASSERT_EQ(handle_last_error(o.h), "");
  EXPECT_EQ(run.cmo_cf_run_per, CMO_CHILD_CF_ALL_RUN);
  EXPECT_GT(a_interest(kid, 20), 0.0) << "periods far beyond the parent's are there";
}

// A child whose set-up fails (its error taken by a trap, so the call comes back) reports it,
// pays nothing and stays unprepared, so that the next call brings it to its top deal afresh; a
// child that has run that far already needs no service.
TEST(ChildRuns, AFailedChildRunSaysSoAndPaysNothing) {
  InTheMode o;
  ASSERT_NE(o.h, nullptr) << o.error();
  ASSERT_EQ(handle_last_error(o.h), "");
  cmop kid = o.kid();
  cmo_collat_run &run = cm_collat_run(kid);
  {
    MissingPayStep missing;
    TakingTrap trap(kid);
    EXPECT_FALSE(cm_run_pmt_to_pmt_child_cf(kid, 2));
    EXPECT_EQ(trap.messages.size(), 1u) << "refused once, not again by the run after it";
    EXPECT_TRUE(trap.took(kMissingPayStepMessage));
    EXPECT_EQ(run.child_run_prepared, 0);
    EXPECT_EQ(run.cmo_cf_run_per, 0) << "no period counts as run";
  }
  PaidTwoMonths paid;
  ASSERT_NE(paid.h, nullptr) << paid.error();
  ASSERT_EQ(cm_collat_run(paid.kid()).cmo_cf_run_per, 2);
  MissingPayStep missing;
  TakingTrap trap(paid.kid());
  EXPECT_TRUE(cm_run_pmt_to_pmt_child_cf(paid.kid(), 2));
  EXPECT_TRUE(trap.messages.empty());
}

} // namespace
