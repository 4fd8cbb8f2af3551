// The pools outside a partial list of groups (see collateral/clustering/partial_group_pools.h).
#include "collateral/clustering/partial_group_pools.h"

#include "deal/items/pools.h"
#include "parser/collateral/partial_groups.h"

bool cm_pool_outside_partial_groups(const cmo *deal, const pool *pip) {
  return cm_partial_groups_in_force(deal) && pip->pi_groupno != 0 &&
         !cm_group_in_partial_groups_list(deal, pip->pi_groupno);
}
