// The PROSPECTUS_GROUPS checks (see parser/validation/listed_group_cover.h).
#include "parser/validation/listed_group_cover.h"

#include <string>

#include "deal/errors/entity_errors.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "parser/validation/group_tree.h"

// Checks the list of reporting groups with one depth-first walk from the root group. Each step
// receives the nearest listed group above, reports a second listed group or an uncovered ground
// group, and changes the mark of a listed group it meets. Groups still marked as listed afterwards
// were not reached and are reported too. The marks live in the group records, so they are restored
// at the end.
const char CMO_MSG_GROUP_LIST_CONFLICT[] =
    "conflicting PROSPECTUS_GROUP setting for %s and group %s";
const char CMO_MSG_GROUP_LIST_UNCOVERED[] = "%s not covered by PROSPECTUS_GROUP list";
const char CMO_MSG_GROUP_LIST_OUTSIDE[] =
    "%s in PROSPECTUS_GROUP list but not in primary group tree";

namespace {

constexpr int32_t kGroupListGrade = 10;

// A grade-10 report naming one group, or two (the second the covering group).
void report(cmop deal, const char *fmt, const group *g, const group *cover = nullptr) {
  const std::string name = cm_group_full_name(deal, g);
  const std::string other = cover ? cm_group_full_name(deal, cover) : std::string();
  cm_graded_errdief(deal, kGroupListGrade, fmt, name.c_str(), other.c_str());
}

void restore_visit_marks(cmop deal) {
  for (int32_t no = 0; no <= deal->top_groupno; ++no)
    if (group *g = cm_group_at(deal, no); g && g->gp_prospectus == CMO_GROUP_LIST_VISITED)
      g->gp_prospectus = CMO_GROUP_LISTED;
}

// Puts the visit marks back when the walk ends, also when a report ends it.
struct visit_marks_scope {
  cmop deal;
  ~visit_marks_scope() { restore_visit_marks(deal); }
};

} // namespace

void cm_validate_prospectus_groups_tree(cmop deal, group *g, const group *cover) {
  if (g->gp_prospectus == CMO_GROUP_LISTED) {
    // Tested before `cover` is replaced, so the report names both groups: with 5 listed below
    // listed 3, it names 5, then 3.
    if (cover) report(deal, CMO_MSG_GROUP_LIST_CONFLICT, g, cover);
    g->gp_prospectus = CMO_GROUP_LIST_VISITED;
    cover = g;
  }
  if (!cm_group_is_ground(g)) {
    // A group with a formula needs no cover and its subgroups are not walked, but its own list
    // mark has been handled above.
    if (g->gp_formula) return;
    for (int16_t i = 0; i < g->gp_nsubgroups; ++i) {
      group *sub = cm_group_at(deal, g->gp_vsubgroups[i]);
      if (!sub) {
        cm_group_errdieno(deal, g->gp_vsubgroups[i]);
        continue;
      }
      cm_validate_prospectus_groups_tree(deal, sub, cover);
    }
  } else if (!cover) {
    report(deal, CMO_MSG_GROUP_LIST_UNCOVERED, g);
  }
}

void cm_validate_prospectus_groups(cmop deal) {
  group *root = deal->grp.cmo_root_group;
  if (!root) return;
  // Must outlive the loop below: if the marks were restored right after the walk, every visited
  // group would read as listed and be reported as outside the tree.
  visit_marks_scope marks{deal};
  cm_validate_prospectus_groups_tree(deal, root, nullptr);
  for (int32_t no = 0; no <= deal->top_groupno; ++no)
    if (const group *g = cm_group_at(deal, no); g && g->gp_prospectus == CMO_GROUP_LISTED)
      report(deal, CMO_MSG_GROUP_LIST_OUTSIDE, g);
}
