// The group-tree refresh walk (see deal/items/group_tree_refresh.h).
#include "deal/items/group_tree_refresh.h"

#include <string>

#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"

const char CMO_MSG_GROUP_SELF_DEPENDENT[] = "%.200s is dependent directly/indirectly on itself";

namespace {

enum : int8_t { kNotVisited = 0, kInProgress = 1, kDone = 2 };

// The standard reset and collect belong to the group aggregation, which is not built yet.
void standard_reset(cmop deal, group *g) {
  cm_not_supported(deal, "cm_reset_group of group", std::to_string(g->gp_no).c_str());
}
void standard_collect(cmop deal, group *, group *child) {
  cm_not_supported(deal, "cm_collect_from_subgroup of group", std::to_string(child->gp_no).c_str());
}

struct tree_walk {
  cmop deal;
  cm_group_reset_fn reset;
  cm_group_collect_fn collect;

  void refresh(group *g) {
    if (cm_group_is_ground(g)) {
      g->gp_refresh_state = kDone;
      return;
    }
    g->gp_refresh_state = kInProgress;
    reset(deal, g);
    for (int16_t i = 0; i < g->gp_nsubgroups; ++i) {
      group *sub = cm_group_at(deal, g->gp_vsubgroups[i]);
      if (!sub) continue;
      if (sub->gp_refresh_state == kInProgress) {
        const std::string name = sub->gp_name.text[0] ? cm_longname(&sub->gp_name) : std::to_string(sub->gp_no);
        cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_GROUP_SELF_DEPENDENT, name.c_str());
        continue;
      }
      if (sub->gp_refresh_state == kNotVisited) refresh(sub);
      collect(deal, g, sub);
    }
    g->gp_refresh_state = kDone;
  }
};

} // namespace

void cm_refresh_group_tree(cmop deal, int32_t, int32_t, cm_group_reset_fn reset_all,
                           cm_group_reset_fn reset_parent, cm_group_collect_fn collect) {
  if (deal->top_groupno <= 0) return;
  if (!reset_parent && !collect) {
    reset_parent = &standard_reset;
    collect = &standard_collect;
  }
  for (int32_t no = 0; no <= deal->top_groupno; ++no) {
    group *g = cm_group_at(deal, no);
    if (!g || g->gp_formula) continue;
    g->gp_refresh_state = kNotVisited;
    if (reset_all) reset_all(deal, g);
  }
  tree_walk walk{deal, reset_parent ? reset_parent : [](cmop, group *) {},
                 collect ? collect : [](cmop, group *, group *) {}};
  for (int32_t no = 0; no <= deal->top_groupno; ++no)
    if (group *g = cm_group_at(deal, no); g && !g->gp_formula && g->gp_refresh_state == kNotVisited)
      walk.refresh(g);
}
