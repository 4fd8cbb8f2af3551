// The child-deal walk shared by the settings that a deal hands down to its children.
#include "api/support/deal_tree_walk.h"

#include <set>

#include "api/support/pool_count.h"
#include "deal/items/collat_fields.h"
#include "deal/items/dealrefs.h"

namespace {

bool passes_nothing_on(const cmo *deal) {
  if (cm_deal_collat_not_parsed(deal)) return true;
  const cmo_clock &c = deal->clock;
  return c.paiddown_cdu_date > 0 && c.cur_cdu_date >= c.paiddown_cdu_date;
}

void walk(cmop deal, std::set<const cmo *> &seen,
          const std::function<void(cmop, cmop)> &visit) {
  // Marking the deal before its references are read is what stops a reference cycle. The root is
  // marked here too, so a child pointing back at it is skipped.
  if (!seen.insert(deal).second || passes_nothing_on(deal)) return;
  for (const auto &ref : deal->coll.dealrefs) {
    cmop child = ref->dr_child ? ref->dr_child : ref->dr_kept_child;
    if (!child || seen.count(child)) continue;
    // The child is visited before its own walk asks whether it passes anything on, so a paid-down
    // child is still visited itself.
    visit(deal, child);
    walk(child, seen, visit);
  }
}

} // namespace

void cm_walk_child_deals(cmop deal, const std::function<void(cmop parent, cmop child)> &visit) {
  std::set<const cmo *> seen;
  walk(deal, seen, visit);
}
