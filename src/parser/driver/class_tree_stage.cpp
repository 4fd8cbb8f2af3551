#include "parser/driver/class_tree_stage.h"

#include "deal/errors/not_supported.h"
#include "deal/items/class_defaults.h"
#include "deal/items/class_refresh_masks.h"
#include "deal/runstate/engine_services.h"

void cm_refresh_deal_class_trees(cmop deal, int32_t mask) {
  const cmo_items &it = deal->items;
  if (it.cmo_ntop_classes <= 0 && it.cmo_npseudo_classes <= 0) return;
  if (auto refresh = cm_engine_services_table().refresh_class_trees)
    refresh(deal, nullptr, mask);
  else
    cm_not_supported(deal, "Class-tree refresh", "cm_refresh_class_trees");
}

// The class trees exist once the deal's records are read: every class takes the settings the
// deal file left out, and the top-class vector is built, before the trees are refreshed and the
// payment rules are validated (the rules without FROM take the class that pays them from it).
void cm_drive_refresh_class_trees(cmop deal) {
  if (deal->items.cmo_nclasses > 0) cmo_setdef_all_classes(deal);
  cm_refresh_deal_class_trees(deal, CMO_REFRESH_PARSE_END);
}
