// Root-list groups (see rootlist_groups.h).
#include "deal/items/rootlist_groups.h"

#include "deal/items/classes.h"
#include "deal/items/group_fields.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"

namespace {

// The group's first pool is the deal root's first pool.
bool shares_root_first_pool(cmop deal, int32_t groupno) {
  const group *g = cm_group_at(deal, groupno);
  const group *root = deal->grp.cmo_root_group;
  // Both counts are tested before entry 0 is read, so a group without pools, or a missing record,
  // gives false.
  return g && root && g->gp_nsubgroups > 0 && root->gp_nsubgroups > 0 &&
         g->gp_vsubgroups[0] == root->gp_vsubgroups[0];
}

} // namespace

bool cm_is_rootlist_group(cmop deal, int32_t groupno) {
  const cmo_class *top = deal->items.cmo_root_classp;
  if (groupno < 1 || !top || top->class_distrib_class != CMO_DISTRIB_ROOTLIST)
    return false;
  if (deal->grp.cmo_root_kind == CMO_ROOT_KIND_ROOT_LIST)
    return shares_root_first_pool(deal, groupno);
  // Here the group number itself stands for the member's position: with 3 members, groups 1 to 3
  // qualify and group 4 does not.
  return top->class_nsub >= groupno;
}
