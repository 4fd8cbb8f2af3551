// COLL()'s group queries that the group aggregation provides, put into the process's table of
// the collateral symbols (symbols/collateral/coll_slots.h).
#pragma once

void cm_install_group_query_slots();
