// The subset groups of a pool cluster (see collateral/clustering/cluster_subsets.h).
#include "collateral/clustering/cluster_subsets.h"

#include <algorithm>

#include "deal/items/group_fields.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/pool_record.h"
#include "deal/items/pool_subset_lists.h"
#include "parser/derivation/subset_membership.h"

namespace {

// Gathers a cluster's subset groups in two parallel vectors of the accumulator, numbers and codes,
// and finally enters the representative in them. The copy from the first member clears both
// vectors, so it has to run before strip groups are added.
constexpr int8_t kMember = 1;

bool is_strip(const group *g) {
  return g && (g->gp_kind == CMO_GROUP_XRS || g->gp_kind == CMO_GROUP_XRS_WACIO);
}

bool listed(const pcl *acc, int16_t groupno) {
  return std::find(acc->pcl_subgroups.begin(), acc->pcl_subgroups.end(), groupno) !=
         acc->pcl_subgroups.end();
}

// The member's list, set up when it is not; a pool without an internal block gets one for this
// use only, released when the holder goes.
struct member_list {
  cmop deal;
  pool *pip;
  bool temporary;
  // `temporary` is fixed before the set-up runs, because the set-up gives the pool a block; a
  // block the pool already had is therefore not released.
  member_list(cmop d, pool *p, group *own) : deal(d), pip(p), temporary(!p->pi_internalp) {
    if (cm_pip_subsets_need_setup(pip)) cmo_setup_pip_subset_groups(deal, own, pip, temporary, 1);
  }
  ~member_list() {
    if (temporary) cm_release_temporary_subset_list(deal, pip);
  }
  // A copy would release the same temporary list a second time.
  member_list(const member_list &) = delete;
  member_list &operator=(const member_list &) = delete;
};

} // namespace

void cm_cluster_first_subsets(const pool *pip, pclp acc) {
  acc->pcl_subgroups.clear();
  acc->pcl_subgroup_flags.clear();
  const pi_subset_list *list = cm_pip_subset_list(pip);
  if (!list) return;
  // List entries are numbered from 1, so `sl_count` itself is a valid index.
  for (int32_t i = 1; i <= list->sl_count; ++i) {
    acc->pcl_subgroups.push_back(list->sl_groupnos[i]);
    acc->pcl_subgroup_flags.push_back(list->sl_codes[i]);
  }
}

void cm_cluster_accum_xrs_subsets(cmop deal, pool *pip, pclp acc) {
  if (!pip->pi_xrs_frac || pip->pi_groupno != acc->pcl_groupno ||
      !(deal->grp.cmo_xrs_flags & CMO_XRS_SUBSET_GROUP))
    return;
  group *own = cm_resolve_groupno(deal, pip->pi_groupno);
  if (!own) return;
  // Must stay in scope until the loop ends, since `list` belongs to the pool and may be released
  // with the holder.
  member_list held(deal, pip, own);
  const pi_subset_list *list = cm_pip_subset_list(pip);
  if (!list) return;
  for (int32_t i = 1; i <= list->sl_count; ++i) {
    const int16_t no = list->sl_groupnos[i];
    // Code 0 marks a group that does not take the pool. Checking against the growing vector also
    // stops a number from being added twice by one member.
    if (list->sl_codes[i] == 0 || !is_strip(cm_group_at(deal, no)) || listed(acc, no)) continue;
    acc->pcl_subgroups.push_back(no);
    acc->pcl_subgroup_flags.push_back(kMember);
  }
}

void cm_cluster_waccum_subsets(cmop deal, const pcl *acc, pool *rep) {
  if (cm_pi_internal_is_private(rep)) return;
  // The shared mark is set first and simply remains when the cluster has no groups.
  rep->pi_internalp = &CMO_PI_INTERNAL_DUMMY_SUBSET_GROUPS_SETUP;
  for (size_t i = 0; i < acc->pcl_subgroups.size(); ++i)
    if (const group *g = cm_group_at(deal, acc->pcl_subgroups[i]))
      cm_add_pip_to_subset_group(deal, rep, g, acc->pcl_subgroup_flags[i]);
}
