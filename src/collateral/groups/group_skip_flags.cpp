// Which collateral groups a run computes (see group_skip_flags.h).
#include "collateral/groups/group_skip_flags.h"

#include "collateral/groups/group_associations.h"
#include "deal/items/lookups.h"

namespace {

// Settles each group's state and balance base in two passes over the group numbers. The first pass
// resets every group, and a forced run ends there. The second decides each group still undecided,
// recursing through subgroups, so a group already reached through a parent is left as it is.
double own_curbal_base(const group *g) { return g->gp_pure_io ? 0.0 : g->gp_orig_bal; }

bool keeps_every_group(const cmop deal) {
  return !deal->grp.has_independent_groups ||
         (deal->alteropt && deal->alteropt->alto_keep_independent_groups);
}

} // namespace

void cm_set_one_group_skip_calc_cfs(cmop deal, group *g) {
  if (g->gp_skip_calc_cfs != CMO_GP_SKIP_UNDECIDED) return;
  if (cm_group_not_in_single_tranche_assoc_group(deal, g->gp_no)) {
    g->gp_skip_calc_cfs = CMO_GP_SKIP_SKIPPED;
    g->gp_curbal_base = 0.0;
    deal->grp.some_group_skipped = 1;
    return;
  }
  // Leaving the undecided state before the recursion keeps this group from being worked out again
  // if it is reached from below.
  g->gp_skip_calc_cfs = CMO_GP_SKIP_CALCULATE;
  if (g->gp_skip || g->gp_formula) {
    g->gp_curbal_base = own_curbal_base(g);
    return;
  }
  g->gp_curbal_base = 0.0;
  for (int16_t i = 0; i < g->gp_nsubgroups; ++i) {
    group *sub = cm_resolve_groupno(deal, g->gp_vsubgroups[i]);
    if (!sub) continue;
    cm_set_one_group_skip_calc_cfs(deal, sub);
    g->gp_curbal_base += sub->gp_curbal_base;
    // The comparison also catches PARTLY, so a skip deep in the tree reaches every ancestor.
    // Subgroups of 100 and 40 with the second skipped give base 100 and PARTLY.
    if (sub->gp_skip_calc_cfs >= CMO_GP_SKIP_SKIPPED) g->gp_skip_calc_cfs = CMO_GP_SKIP_PARTLY;
  }
}

void cm_set_group_skip_calc_cfs(cmop deal, int32_t force) {
  deal->grp.some_group_skipped = 0;
  if (keeps_every_group(deal)) force = 1;
  for (int32_t n = 0; n <= deal->top_groupno; ++n) {
    group *g = cm_group_at(deal, n);
    if (!g) continue;
    g->gp_skip_calc_cfs = force ? CMO_GP_SKIP_CALCULATE : CMO_GP_SKIP_UNDECIDED;
    if (force) g->gp_curbal_base = own_curbal_base(g);
  }
  if (force) return;
  for (int32_t n = 0; n <= deal->top_groupno; ++n)
    if (group *g = cm_group_at(deal, n)) cm_set_one_group_skip_calc_cfs(deal, g);
}
