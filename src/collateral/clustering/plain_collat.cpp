// The plain-collateral test of optimal clustering (see collateral/clustering/plain_collat.h).
#include "collateral/clustering/plain_collat.h"

#include "collateral/clustering/amort_sched.h"
#include "collateral/clustering/cluster_unbuilt.h"
#include "deal/items/pools.h"

namespace {

// The override is read from the matriarch when the deal has one, so a child deal is judged by its
// top deal's setting; a top deal without an altu record counts as having no override.
bool top_overrides_asset_parse(const cmo *deal) {
  const cmo *top = deal->matriarch ? deal->matriarch : deal;
  return top->altu && top->altu->altu_override_asset_parse_fcn;
}

// A deal-wide feature that keeps the collateral from being plain.
bool deal_blocks(const cmo *deal) {
  return deal->hdr.asset_types_declared || !deal->coll.plain_collat ||
         top_overrides_asset_parse(deal) || deal->front.uses_coll_gross ||
         deal->coll.cmo_coll_has_arm || deal->coll.cmo_coll_has_piserv_info ||
         deal->coll.n_reinv > 0;
}

bool pool_blocks(cmop deal, const pool *pip) {
  return !cm_amort_sched_ok(deal, pip) || pip->pi_ymp || pip->pi_component;
}

} // namespace

int cm_plain_collat_deal(cmop deal) {
  if (deal_blocks(deal)) return 0;
  // The deal-wide flags come first, so the list is walked only when none of them blocks. The first
  // blocking pool ends the walk.
  for (const pool *p = deal->run.pools; p; p = p->pi_next)
    if (pool_blocks(deal, p)) return 0;
  cm_cluster_unbuilt(deal, "Optimal clustering of collateral without servicing records");
  return 0;
}
