// Seam of the class-tree refresh (see class_tree_refresh_seams.h).
#include "payment/rules/class_tree_refresh_seams.h"

#include "deal/errors/not_supported.h"

void cm_refresh_class_trees(cmop deal, classp, int32_t) {
  if (deal->items.cmo_nclasses == 0) return;
  cm_not_supported(deal, "Class-tree refresh", "cm_refresh_class_trees");
}
