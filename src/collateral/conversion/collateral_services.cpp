/*
 * Connects the collateral layer to the engine by storing its functions in a shared table of
 * function pointers, through which other layers call them. A single call fills some slots directly
 * and then lets four further installers add theirs. The one adapter here turns a solver's failure
 * value into a false return.
 */
#include "collateral/conversion/collateral_services.h"

#include "collateral/calculator/root_solver.h"
#include "collateral/clustering/cluster_collat.h"
#include "collateral/clustering/pool_rate.h"
#include "collateral/conversion/deferint_roll.h"
#include "collateral/groups/coll_fees.h"
#include "collateral/groups/query_slots.h"
#include "collateral/groups/subgroup_collection.h"
#include "collateral/run/bond_value_factors.h"
#include "collateral/run/import_child_runs.h"
#include "collateral/run/override_assets.h"
#include "collateral/run/pmt_to_pmt_engine_snapshot.h"
#include "deal/runstate/engine_services.h"

namespace {

bool solve_pool_rate(cmop deal, double origbal, int32_t origterm, double payment, double *rate) {
  const double r = cm_calc_pool_rate(deal, origbal, origterm, payment);
  // On failure *rate keeps its former value, so the caller must test the result before reading it.
  if (r == MBS_NEWTON_FAIL) return false;
  *rate = r;
  return true;
}

} // namespace

void cm_install_collateral_services() {
  cm_engine_services &s = cm_engine_services_table();
  s.roll_deferint_from_issue = cm_roll_deferint_from_issue;
  s.cluster_collat = cm_cluster_collat;
  s.group_reset = cm_resetg_default;
  s.group_collect = cm_collect_from_subgroup;
  s.masttrust_fee = cm_coll_masttrust_fee;
  s.solve_pool_rate = solve_pool_rate;
  s.pool_cash_day = cm_pool_dd_receives_cash;
  s.pool_reinv_days = cm_pool_ndays_reinv_pool1;
  cm_install_group_query_slots();
  cm_install_pmt2pmt_engine_snapshots();
  cm_install_import_child_runs();
  cm_install_override_asset_services();
}
