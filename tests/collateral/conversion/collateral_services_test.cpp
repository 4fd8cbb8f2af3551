// The collateral layer's services reach the parser and the collateral symbols once installed:
// the run from issue, pool clustering and COLL()'s group queries; a deal with a query table of
// its own keeps it.
#include "collateral/conversion/collateral_services.h"

#include <gtest/gtest.h>

#include "collateral/clustering/cluster_collat.h"
#include "collateral/conversion/deferint_roll.h"
#include "collateral/groups/coll_balances.h"
#include "collateral/groups/coll_fees.h"
#include "collateral/groups/coll_queries.h"
#include "collateral/groups/subgroup_collection.h"
#include "collateral/run/bond_value_factors.h"
#include "collateral/run/override_assets.h"
#include "deal/runstate/engine_services.h"
#include "deal/runstate/run_fixture.h"
#include "symbols/collateral/coll_slots.h"

namespace {

// Checks that one install call fills two process-wide tables, the engine's services and the
// collateral query slots, with the expected functions. The slots are read through the deal, which
// falls back on the shared table while it has none of its own. Both tables outlive a test, so the
// fixture empties them afterwards.
struct CollateralServices : RunFixture {
  void TearDown() override {
    // Value-initialised tables have null entries; without this the functions would stay installed
    // for later tests in the process, and the check for an empty slot before installing would fail
    // on a repeat.
    cm_engine_services_table() = cm_engine_services{};
    cm_coll_engine_slots() = cmo_coll_slots{};
  }
};

TEST_F(CollateralServices, InstalledIntoTheTables) {
  EXPECT_EQ(cm_coll_slots(deal).cm_coll_cf, nullptr) << "empty before the library starts";
  cm_install_collateral_services();
  const cm_engine_services &e = cm_engine_services_table();
  EXPECT_EQ(e.roll_deferint_from_issue, &cm_roll_deferint_from_issue);
  EXPECT_EQ(e.cluster_collat, &cm_cluster_collat);
  EXPECT_EQ(e.group_reset, &cm_resetg_default);
  EXPECT_EQ(e.group_collect, &cm_collect_from_subgroup);
  EXPECT_EQ(e.override_asset_cf_allowed, &cm_is_override_asset_cf_allowed);
  EXPECT_NE(e.prepare_override_asset_cf, nullptr);
  EXPECT_EQ(e.pool_cash_day, &cm_pool_dd_receives_cash);
  EXPECT_EQ(e.pool_reinv_days, &cm_pool_ndays_reinv_pool1);
  const cmo_coll_slots &s = cm_coll_slots(deal);
  EXPECT_EQ(s.cm_coll_cf, &cm_coll_cf);
  EXPECT_EQ(s.cm_coll_bal_lagmon, &cm_coll_bal_lagmon);
  EXPECT_NE(s.cm_coll_p_misc_mb, nullptr);
  EXPECT_EQ(s.cm_coll_serv_fee, &cm_coll_serv_fee);
  EXPECT_EQ(s.cm_coll_wal_princ, nullptr) << "a query not built stays empty";
  cmo_coll_slots own{};
  deal->syms.coll_slots = &own;
  EXPECT_EQ(&cm_coll_slots(deal), &own);
  // The table is a local of this test, so the deal must drop its pointer before the fixture's
  // teardown uses the deal.
  deal->syms.coll_slots = nullptr;
}

} // namespace
