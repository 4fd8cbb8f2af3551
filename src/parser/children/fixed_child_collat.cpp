// The collateral set-up of a fixed child deal (see parser/children/fixed_child_collat.h).
#include "parser/children/fixed_child_collat.h"

#include <algorithm>
#include <cstdint>

#include "deal/errors/not_supported.h"
#include "deal/items/pools.h"
#include "deal/runstate/engine_services.h"
#include "parser/derivation/collat_terms.h"
#include "parser/derivation/pnote_associations.h"

namespace {

// The longest remaining or second term of the lines still paying; -100 when none pays.
int32_t longest_live_term(const cmo *child) {
  int32_t longest = -100;
  for (const pool *p = child->run.pools; p; p = p->pi_next)
    if (p->pi_factor != 0.0) longest = std::max({longest, p->pi_remterm, p->pi_remterm2});
  return longest;
}

// The child's maximum pool terms do not fall short of its new lines.
void raise_max_terms(cmop child) {
  const int32_t longest = longest_live_term(child);
  for (int32_t &t : child->run.max_pool_terms) t = std::max(t, longest);
  child->coll.max_remterm = std::max(child->coll.max_remterm, longest);
}

} // namespace

void cm_setup_fixed_child_collat(cmop deal, cmop child, bool had_balloons) {
  cm_relink_group_pnote_assoc(child);
  const auto cluster = cm_engine_services_table().cluster_collat;
  if (!cluster) {
    cm_not_supported(deal, "Collateral clustering after the fix-up of child deal",
                     child->deal_name.c_str());
    return;
  }
  cluster(child, child->grp.cmo_cluster_mode, 1);
  raise_max_terms(child);
  cm_setup_collat_terms(child, 0);
  // Vectors of the length already allocated are not made again: one period more makes them.
  if (!had_balloons && child->run.cmo_coll_has_balloons && child->vect_len <= child->alloc_vect_len)
    child->vect_len = child->alloc_vect_len + 1;
  cm_alloc_collat_vects(child);
}
