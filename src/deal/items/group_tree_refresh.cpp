// The group-tree refresh walk (see deal/items/group_tree_refresh.h).
#include "deal/items/group_tree_refresh.h"

#include <string>

#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/runstate/engine_services.h"

// Recomputes parent groups depth-first from their subgroups. A first pass clears the visit marks
// of the groups without a formula and runs the caller's reset on them; a second starts a recursive
// refresh at each group still unvisited, so children need not have lower numbers than their
// parents. The marks let a subgroup shared by two parents be refreshed once yet collected into
// both, and they expose a group that contains itself.
const char CMO_MSG_GROUP_SELF_DEPENDENT[] = "%.200s is dependent directly/indirectly on itself";

namespace {

enum : int8_t { kNotVisited = 0, kInProgress = 1, kDone = 2 };

// The reset and collect of one walk: the caller's, or the engine's default ones, which take
// the walk's `all` and period.
struct walk_steps {
  cm_group_reset_fn reset = nullptr;
  cm_group_collect_fn collect = nullptr;
  int32_t all = 0, period = 0;
  // True only when the caller gave neither step; if one of the two is given, the other stays null
  // and is skipped, not replaced by the engine's.
  bool standard = false;

  void do_reset(cmop deal, group *g) const {
    if (!standard) {
      if (reset) reset(deal, g);
      return;
    }
    if (const auto fn = cm_engine_services_table().group_reset)
      fn(deal, g, all, period);
    else
      cm_not_supported(deal, "cm_reset_group of group", std::to_string(g->gp_no).c_str());
  }
  void do_collect(cmop deal, group *parent, group *child) const {
    if (!standard) {
      if (collect) collect(deal, parent, child);
      return;
    }
    if (const auto fn = cm_engine_services_table().group_collect)
      fn(deal, parent, child, all, period);
    else
      cm_not_supported(deal, "cm_collect_from_subgroup of group", std::to_string(child->gp_no).c_str());
  }
};

struct tree_walk {
  cmop deal;
  walk_steps steps;

  void refresh(group *g) {
    if (cm_group_is_ground(g)) {
      g->gp_refresh_state = kDone;
      return;
    }
    // Marked before the descent so that a path back here is noticed: if 1 holds 2 and 2 holds 1,
    // refreshing 1 descends to 2, which finds 1 in progress.
    g->gp_refresh_state = kInProgress;
    steps.do_reset(deal, g);
    g->gp_npools_tree = 0;
    for (int16_t i = 0; i < g->gp_nsubgroups; ++i) {
      group *sub = cm_group_at(deal, g->gp_vsubgroups[i]);
      if (!sub) continue;
      if (sub->gp_refresh_state == kInProgress) {
        const std::string name = sub->gp_name.text[0] ? cm_longname(&sub->gp_name) : std::to_string(sub->gp_no);
        cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_GROUP_SELF_DEPENDENT, name.c_str());
        continue;
      }
      if (sub->gp_refresh_state == kNotVisited) refresh(sub);
      steps.do_collect(deal, g, sub);
      g->gp_npools_tree += sub->gp_npools_tree;
    }
    g->gp_refresh_state = kDone;
  }
};

} // namespace

void cm_refresh_group_tree(cmop deal, int32_t all, int32_t period, cm_group_reset_fn reset_all,
                           cm_group_reset_fn reset_parent, cm_group_collect_fn collect) {
  if (deal->top_groupno <= 0) return;
  for (int32_t no = 0; no <= deal->top_groupno; ++no) {
    group *g = cm_group_at(deal, no);
    if (!g || g->gp_formula) continue;
    g->gp_refresh_state = kNotVisited;
    if (reset_all) reset_all(deal, g);
  }
  tree_walk walk{deal, {reset_parent, collect, all, period, !reset_parent && !collect}};
  // A separate loop is needed: clearing and refreshing in one pass would wipe the marks and
  // results of higher-numbered subgroups already reached by recursion.
  for (int32_t no = 0; no <= deal->top_groupno; ++no)
    if (group *g = cm_group_at(deal, no); g && !g->gp_formula && g->gp_refresh_state == kNotVisited)
      walk.refresh(g);
}
