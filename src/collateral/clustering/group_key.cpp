// The group key of the clustering (see collateral/clustering/group_key.h).
#include "collateral/clustering/group_key.h"

#include <climits>

#include "collateral/clustering/cluster_unbuilt.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/pool_subset_lists.h"
#include "parser/derivation/subset_membership.h"

namespace {

constexpr char kTooManySubsets[] = "Group keys of pools in that many subset groups";

// The subset groups of the list as digits in base N + 1; -1 when a group is unknown (reported
// by the group error routine) or the number outgrows 32 bits.
int64_t subset_digits(cmop deal, const pi_subset_list &list, int64_t base) {
  int64_t acc = 0;
  for (int32_t j = 1; j <= list.sl_count; ++j) {
    const group *g = cm_resolve_groupno(deal, list.sl_groupnos[j]);
    if (!g) return -1;
    if (g->gp_kind == CMO_GROUP_XRS || g->gp_kind == CMO_GROUP_XRS_WACIO) continue;
    acc = acc * base + g->gp_no;
    if (acc > INT_MAX) {
      cm_cluster_unbuilt(deal, kTooManySubsets);
      return -1;
    }
  }
  return acc;
}

} // namespace

int32_t cm_cluster_groupno(cmop deal, pool *pip) {
  if (deal->grp.cmo_nsubset_groups == 0) return pip->pi_groupno;
  const bool temporary = pip->pi_internalp == nullptr;
  if (cm_pip_subsets_need_setup(pip)) {
    group *own = cm_resolve_groupno(deal, pip->pi_groupno);
    if (!own) return pip->pi_groupno;
    cmo_setup_pip_subset_groups(deal, own, pip, temporary ? 1 : 0, 0);
  }
  const int64_t base = static_cast<int64_t>(deal->top_groupno) + 1;
  const pi_subset_list *list = cm_pip_subset_list(pip);
  int64_t key = list ? subset_digits(deal, *list, base) : 0;
  if (temporary) cm_release_temporary_subset_list(deal, pip);
  if (key < 0) return pip->pi_groupno;
  key = pip->pi_groupno + key * base;
  if (key > INT_MAX) {
    cm_cluster_unbuilt(deal, kTooManySubsets);
    return pip->pi_groupno;
  }
  return static_cast<int32_t>(key);
}
