// The tree's collateral reprocessing (see parser/children/collat_reprocess.h).
#include "parser/children/collat_reprocess.h"

#include <algorithm>
#include <unordered_set>

#include "clock/child_clock.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/dealrefs.h"
#include "deal/items/definevar.h"
#include "deal/items/pool_cluster.h"
#include "deal/items/pools.h"
#include "deal/threads/thread_access.h"
#include "parser/children/child_terms.h"

const char CMO_MSG_NOT_REFERENCED[] = "Deal %.200s parsed but not referenced in any parent deal";

namespace {

constexpr uint8_t kClusterModeKeep1 = 1;
constexpr uint8_t kClusterModeKeep4 = 4;

// The walk's marks of one traversal: deals entered and not finished (a cycle), and finished.
struct walk_marks {
  std::unordered_set<const cmo *> entered;
  std::unordered_set<const cmo *> finished;
};

void walk(cmop deal, int32_t level, cm_curper_windows &w, walk_marks &marks) {
  const bool in_progress = marks.entered.count(deal) != 0;
  const bool visited = in_progress || marks.finished.count(deal) != 0;
  marks.entered.insert(deal);
  if (!in_progress) {
    for (const auto &ref : deal->coll.dealrefs) {
      cmop child = ref->dr_child;
      if (ref->dr_inactive || !child || child->th.worker_parent) continue;
      const int32_t off = cmo_diff_curper_to_child(deal, child);
      ref->dr_curper_offset = off;
      const cm_curper_window d = w[deal];
      cm_curper_window &c = w[child];
      const int32_t hi = d.highest + off, lo = d.lowest + off;
      if (off < 0 && c.lead < d.lead - off) c.lead = d.lead - off;
      if (child->sub_level < level + 1) continue;
      if (visited && c.highest >= hi && c.lowest <= lo) continue;
      c.highest = std::max(c.highest, hi);
      c.lowest = std::min(c.lowest, lo);
      walk(child, level + 1, w, marks);
    }
  }
  marks.finished.insert(deal);
  marks.entered.erase(deal);
}

bool exports_variables(const cmo *deal) {
  for (const definevar *dv = deal->definevars; dv; dv = dv->next)
    if (dv->kind == CMO_DEFVAR_EXPORT) return true;
  return false;
}

// A deal reached through paths of different offsets that exports variables: the extended check
// needs to know whether a deal other than its direct parent imports them, which the records do
// not say yet.
void check_paths(cmop top, cmop deal, const cm_curper_window &w) {
  if (w.lowest == w.highest || !exports_variables(deal)) return;
  if (!cm_errchk_applies(top, CMO_ERRCHK_EXTENDED)) return;
  cm_not_supported(top, "Check of EXPORT variables reached by different paths of deal",
                   deal->deal_name.c_str());
}

} // namespace

void cm_set_curper_offsets(cmop deal, int32_t level, cm_curper_windows &windows) {
  walk_marks marks;
  walk(deal, level, windows, marks);
}

void cm_remove_pi__pclp(cmop deal) {
  const uint8_t mode = deal->grp.cmo_cluster_mode;
  if (deal->clus.v_picmop.empty() && (mode == kClusterModeKeep1 || mode == kClusterModeKeep4))
    return;
  const bool details = deal->cluster && deal->cluster->cluster_with_details;
  for (pool *p = deal->run.pools; p; p = p->pi_next)
    if (p->pi_clusterp && !p->pi_clusterp->picl_members && !details)
      cm_free_pi_clusterp(deal, p->pi_clusterp);
}

cm_curper_windows cm_reprocess_collat_info(cmop top, int32_t) {
  cm_curper_windows windows;
  for (cmop d = top; d; d = d->next_in_tree) {
    cm_remove_pi__pclp(d);
    windows[d] = d == top ? cm_curper_window{0, 0, 0} : cm_curper_window{};
  }
  cm_set_curper_offsets(top, 0, windows);
  // A child that changed under a parent (a replacement with longer terms) left its terms to be
  // carried up the tree now.
  cmop matriarch = cm_thread_get_matriarch_cmop(top);
  if (matriarch->child_terms_update_pending) {
    cmo_update_all_child_max_collat_terms(top, 1);
    matriarch->child_terms_update_pending = 0;
  }
  for (cmop d = top->next_in_tree; d; d = d->next_in_tree) {
    if (!d->parent) continue;
    const cm_curper_window &w = windows[d];
    if (w.highest == cm_curper_window{}.highest) {
      cm_errdief(top, CMO_ERRCHK_FATAL, CMO_MSG_NOT_REFERENCED, d->deal_name.c_str());
      continue;
    }
    check_paths(top, d, w);
    // A child carries its parent's handle until it gets a reduced handle of its own, which
    // would be refilled with the child's pools here (through the interface layer).
    if (d->ocmop && d->ocmop != d->parent->ocmop)
      cm_not_supported(top, "Refilling the reduced handle of child deal", d->deal_name.c_str());
  }
  return windows;
}
