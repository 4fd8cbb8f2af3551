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
