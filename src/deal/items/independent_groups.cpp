// Recording INDEPENDENT GROUP associations (see independent_groups.h).
#include "deal/items/independent_groups.h"

#include <algorithm>

#include "deal/errors/graded_errors.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/record/deal_alloc.h"

// Gives each group in the list its own copy of the whole list, the group's own number included.
// The check runs before the old list is replaced, because it tells a repeated association by the
// count already stored. Its reports do not stop the recording when they return.
const char CM_MSG_ASSOC_GROUP0[] = "INDEPENDENT GROUP setting not allowed for group 0";
const char CM_MSG_ASSOC_TWICE_NAMED[] =
    "Group %s appears in multiple INDEPENDENT GROUP associations";
const char CM_MSG_ASSOC_TWICE_NUMBER[] =
    "Group %d appears in multiple INDEPENDENT GROUP associations";

namespace {

void check_association(cmop deal, const group *g) {
  if (g->gp_no == 0) {
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, "%s", CM_MSG_ASSOC_GROUP0);
    return;
  }
  if (g->gp_nassoc < 1) return;
  const char *name = cm_longname(&g->gp_name);
  if (name[0])
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CM_MSG_ASSOC_TWICE_NAMED, name);
  else
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CM_MSG_ASSOC_TWICE_NUMBER, g->gp_no);
}

} // namespace

void cm_set_assoc_groups(cmop deal, int16_t n, const int16_t *groupnos) {
  for (int16_t i = 0; i < n; ++i) {
    group *g = cm_resolve_groupno(deal, groupnos[i]);
    // A number that finds no group is skipped, yet it stays in the copies the other groups get.
    if (!g) continue;
    check_association(deal, g);
    int16_t *copy = cmo_alloc_vector<int16_t>(deal, n);
    if (!copy) return;
    std::copy(groupnos, groupnos + n, copy);
    // Released only after the new copy exists, so a failed allocation leaves the group's earlier
    // list intact.
    cmo_release(deal, g->gp_vassoc);
    g->gp_vassoc = copy;
    g->gp_nassoc = n;
  }
}
