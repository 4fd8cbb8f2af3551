// The collateral items of class allocations (see alloc_collateral.h).
#include "payment/classes/alloc_collateral.h"

#include "collateral/groups/coll_queries.h"

// Passes each request straight to the collateral queries, with a fixed 0 as last argument for
// principal and interest items; no result is changed or kept.
double cm_alloc_coll_p(cmop deal, int32_t item, int32_t groupno) {
  return cm_coll_p_misc(deal, item, groupno, 0);
}

double cm_alloc_coll_i(cmop deal, int32_t item, int32_t groupno) {
  return cm_coll_i_misc(deal, item, groupno, 0);
}

double cm_alloc_coll_negam(cmop deal, int32_t groupno) { return cm_coll_negam(deal, groupno); }
