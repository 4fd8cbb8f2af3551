// The bands of the middle groups (see parser/validation/xrs_mid_groups.h).
#include "parser/validation/xrs_mid_groups.h"

#include <string>
#include <vector>

#include "deal/errors/graded_errors.h"
#include "deal/items/entity_names.h"
#include "deal/items/group_record.h"
#include "deal/items/group_tree_refresh.h"
#include "deal/items/lookups.h"
#include "deal/record/teardown.h"
#include "parser/validation/xrs_bands.h"
#include "deal/threads/thread_access.h"

namespace {

enum : int8_t { kNotVisited = 0, kInProgress = 1, kDone = 2 };

bool is_subset(const group *g) { return g->gp_formula != nullptr; }

// The members of g: its subgroups; for group 0 without subgroups in a deal of several groups,
// every other group that is neither a subset group nor made of groups.
std::vector<int32_t> members_of(cmop deal, const group *g) {
  std::vector<int32_t> members(g->gp_vsubgroups, g->gp_vsubgroups + g->gp_nsubgroups);
  if (g->gp_no != 0 || !members.empty()) return members;
  for (int32_t no = 1; no <= deal->top_groupno; ++no) {
    const group *m = cm_group_at(deal, no);
    if (m && !is_subset(m) && m->gp_nsubgroups == 0) members.push_back(no);
  }
  return members;
}

void drop_bands(cmop deal, group *g) {
  for (int32_t i = 0; g->gp_vxrs && i < CMO_GP_XRS_SLOTS; ++i) cm_xrs_free(deal, &g->gp_vxrs[i]);
  g->gp_nxrs = 0;
}

// Merges one later member's bands into g.
void merge_member(cmop deal, group *g, const group *m) {
  if (m->gp_xrs_state == CMO_GP_XRS_NONE &&
      (g->gp_xrs_state == CMO_GP_XRS_SET || g->gp_xrs_state == CMO_GP_XRS_DISAGREE))
    g->gp_xrs_state = CMO_GP_XRS_SOME_NONE;
  if (g->gp_nxrs > 0 && !cm_matching_xrs(deal, g, m)) {
    if (g->gp_xrs_state == CMO_GP_XRS_SET) g->gp_xrs_state = CMO_GP_XRS_DISAGREE;
    drop_bands(deal, g);
  }
}

// A member met while in progress: the cycle is reported, and the member is passed over when the
// report comes back (muted errors, a trap that takes them).
bool member_ready(cmop deal, group *m) {
  if (m->gp_refresh_state == kNotVisited) cm_setup_xrs_1mid_group(deal, m->gp_no);
  if (m->gp_refresh_state != kInProgress) return true;
  if (cm_thread_get_cmoerrp(deal)->errchk_level >= 0) {
    const std::string name = cm_entity_name(deal, CMO_ENTITY_GROUP, m->gp_no);
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_GROUP_SELF_DEPENDENT, name.c_str());
  }
  return false;
}

} // namespace

void cm_setup_xrs_mid_groups(cmop deal) {
  for (int32_t no = 0; no <= deal->top_groupno; ++no)
    if (group *g = cm_group_at(deal, no); g && !is_subset(g)) g->gp_refresh_state = kNotVisited;
  for (int32_t no = 0; no <= deal->top_groupno; ++no)
    if (group *g = cm_group_at(deal, no); g && !is_subset(g) && g->gp_refresh_state == kNotVisited)
      cm_setup_xrs_1mid_group(deal, no);
}

void cm_setup_xrs_1mid_group(cmop deal, int32_t groupno) {
  group *g = cm_group_at(deal, groupno);
  if (!g) return;
  if (cm_group_is_ground(g) || g->gp_kind != CMO_GROUP_ORDINARY || g->gp_nxrs != 0) {
    g->gp_refresh_state = kDone;
    return;
  }
  // The members live in a vector of this frame, so an error passing through releases them.
  const std::vector<int32_t> members = members_of(deal, g);
  if (members.empty()) return;
  g->gp_refresh_state = kInProgress;
  bool first = true;
  for (int32_t no : members) {
    group *m = cm_group_at(deal, no);
    if (!m || !member_ready(deal, m)) continue;
    if (first) {
      for (int32_t i = 0; i < m->gp_nxrs; ++i) cm_setup_xrs(deal, g, m->gp_vxrs[i]->xrs_rate, 0);
      first = false;
    } else {
      merge_member(deal, g, m);
    }
  }
  g->gp_refresh_state = kDone;
}
