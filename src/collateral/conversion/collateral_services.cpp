#include "collateral/conversion/collateral_services.h"

#include "collateral/clustering/cluster_collat.h"
#include "collateral/conversion/deferint_roll.h"
#include "collateral/groups/query_slots.h"
#include "collateral/groups/subgroup_collection.h"
#include "collateral/run/pmt_to_pmt_engine_snapshot.h"
#include "deal/runstate/engine_services.h"

void cm_install_collateral_services() {
  cm_engine_services &s = cm_engine_services_table();
  s.roll_deferint_from_issue = cm_roll_deferint_from_issue;
  s.cluster_collat = cm_cluster_collat;
  s.group_reset = cm_resetg_default;
  s.group_collect = cm_collect_from_subgroup;
  cm_install_group_query_slots();
  cm_install_pmt2pmt_engine_snapshots();
}
