// The payment-by-payment set-up through a child deal's own reduced handle, as a parent that runs
// the child as its collateral makes it while the top deal is not in the mode: the child keeps its
// tranches' records for its parents up to its store's last period, is brought to its top deal's
// clock with its whole payable range ahead.
#include <gtest/gtest.h>

#include "api/ocmo_cashflows.h"
#include "api/ocmo_pmt_to_pmt.h"
#include "collateral/run/child_runs.h"
#include "deal/runstate/collat_run_fields.h"
#include "support/reremic_parent.h"

namespace {

double one_smm(OCMO *, void *, int32_t, int32_t, int32_t, int32_t) { return 0.01; }

TEST(PmtToPmtChild, AChildRunAsCollateralIsSetUpThroughItsOwnHandle) {
  ReremicParent o("C KIDDEAL FNMA A 300000");
  ASSERT_NE(o.h, nullptr) << o.error();
  cmop kid = o.kid();
  OCMO *kh = kid->ocmop;
  ASSERT_NE(kh, nullptr);
  ASSERT_NE(kh->ocmo_parent_ocmop, nullptr) << "the child's handle is a reduced one";
  cmo_collat_run &run = cm_collat_run(kid);
  run.running_for_parent = 1;
  kh->ocmo_ith_scenario = 3;
  ocmo_set_pmt_to_pmt_mode(kh, 0, one_smm, nullptr, OCMOCFS_MEMSTORE, nullptr);
  EXPECT_EQ(handle_last_error(kh), "");
  EXPECT_EQ(kh->ocmo_pmt_to_pmt_mode, 1);
  EXPECT_EQ(cm_collat_run(o.deal()).cmo_pmt_prepay_fcn, nullptr) << "the top deal stays out";
  EXPECT_EQ(kh->ocmo_ith_scenario, 0);
  EXPECT_EQ(kid->clock.endper, kid->store.store_lastper);
  EXPECT_GT(kid->clock.endper, kid->clock.startper);
  EXPECT_EQ(run.payable_thru_per, kid->clock.endper);
  EXPECT_EQ(run.known_cf_per, CMO_CHILD_CF_ALL_RUN) << "the child runs for its parent";
  run.running_for_parent = 0;
}

} // namespace
