// The terms a pool period is posted with (see collateral/groups/pool_terms.h).
#include "collateral/groups/pool_terms.h"

#include "deal/items/pools.h"
#include "deal/runstate/assumptions.h"

bool cm_is_pseudo_pool(const pool *pip) { return pip->pi_category == CMO_POOL_CAT_PSEUDO; }

const cfassum *cm_run_cfassum(const cmo *deal) {
  return deal->run.top_cfassump ? deal->run.top_cfassump : deal->run.ocmo_cfassump;
}
