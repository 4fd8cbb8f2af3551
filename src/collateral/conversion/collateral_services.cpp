#include "collateral/conversion/collateral_services.h"

#include "collateral/clustering/cluster_collat.h"
#include "collateral/conversion/deferint_roll.h"
#include "collateral/groups/query_slots.h"
#include "deal/runstate/engine_services.h"

void cm_install_collateral_services() {
  cm_engine_services &s = cm_engine_services_table();
  s.roll_deferint_from_issue = cm_roll_deferint_from_issue;
  s.cluster_collat = cm_cluster_collat;
  cm_install_group_query_slots();
}
