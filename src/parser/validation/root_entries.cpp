/*
 * Answers class-tree questions from the deal's list of top classes. Callers ask cm_rootlist_deal
 * first, because cm_rootlist_entry dereferences the first top class without testing it.
 */
#include "parser/validation/root_entries.h"

#include "deal/items/class_tree.h"
#include "deal/items/classes.h"

bool cm_deal_has_class_tree(cmop deal) { return deal->items.cmo_ntop_classes > 0; }

bool cm_rootlist_deal(cmop deal) {
  // The count is tested first, so slot 0 is read only when a top class exists.
  return cm_deal_has_class_tree(deal) && deal->items.cmo_vtop_classes[0] &&
         deal->items.cmo_vtop_classes[0]->class_distrib_class == CMO_DISTRIB_ROOTLIST;
}

bool cm_rootlist_entry(cmop deal, int32_t g) {
  const classp root = deal->items.cmo_vtop_classes[0];
  for (int32_t i = 0; i < root->class_nsub; ++i) {
    const int32_t entry = cm_rootlist_child_group(deal, i);
    if (entry < 0 || entry == g) return true;
  }
  return false;
}
