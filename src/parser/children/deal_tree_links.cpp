// The links of a deal tree (see parser/children/deal_tree_links.h).
#include "parser/children/deal_tree_links.h"

#include <vector>

uint8_t cm_dealref_tranche_mode(const cmo_dealref &ref) {
  if (ref.dr_tranches.empty()) return CMO_DEALREF_TRANCHE_MODE_WHOLE;
  return ref.dr_tranches.size() == 1 ? CMO_DEALREF_TRANCHE_MODE_ONE
                                     : CMO_DEALREF_TRANCHE_MODE_SEVERAL;
}

cmop cm_deal_in_recursive_hierarchy(cmop deal, const char *name) {
  std::vector<cmop> visited;
  for (cmop d = deal; d; d = d->parent) {
    for (cmop seen : visited)
      if (seen == d) return nullptr;
    if (d->deal_name == name) return d;
    visited.push_back(d);
  }
  return nullptr;
}

cmop cm_recursive_ancestor(cmop deal) {
  return deal->parent ? cm_deal_in_recursive_hierarchy(deal->parent, deal->deal_name.c_str())
                      : nullptr;
}

const cmo_dealref *cm_up_dealref(const cmo *deal) {
  if (!deal->parent) return nullptr;
  for (const auto &ref : deal->parent->coll.dealrefs)
    if (ref->dr_child == deal) return ref.get();
  return nullptr;
}

std::string cm_child_partial_trnames(const cmo_dealref &ref, const char *tranche) {
  if (tranche) return tranche;
  std::string out;
  if (cm_dealref_tranche_mode(ref) != CMO_DEALREF_TRANCHE_MODE_SEVERAL) return out;
  for (const std::string &name : ref.dr_tranches) out += name + " ";
  return out;
}

int32_t cm_child_topdeal_only_depth(int32_t parent_depth) {
  return parent_depth > 1 ? parent_depth - 1 : parent_depth;
}

void cm_append_to_deal_chain(cmop top, cmop child) {
  cmop last = top;
  while (last->next_in_tree) last = last->next_in_tree;
  last->next_in_tree = child;
  child->next_in_tree = nullptr;
}

namespace {

// Raises the levels below the deal to one more than its own, descending only where a level grew,
// so that each path is walked once and a child reached by a longer path gets the longer depth.
// The depth of the walk is bounded by the tree's: a child is never its own ancestor.
void raise_levels_below(cmop deal) {
  for (const auto &ref : deal->coll.dealrefs) {
    cmop child = ref->dr_child;
    if (ref->dr_inactive || !child || child->th.worker_parent) continue;
    if (child->sub_level >= deal->sub_level + 1) continue;
    child->sub_level = deal->sub_level + 1;
    raise_levels_below(child);
  }
}

} // namespace

void cm_calc_dealtree_sublevels(cmop deal) {
  cmop top = deal->matriarch ? deal->matriarch : deal;
  for (cmop d = top; d; d = d->next_in_tree) d->sub_level = 0;
  raise_levels_below(top);
}
