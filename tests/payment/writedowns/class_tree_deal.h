// A deal with a hand-built class tree for the writedowns and writeups: one tranche of one block
// per block number, classes made by the item model, and the tree's top classes set and refreshed.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "deal/items/class_refresh_masks.h"
#include "deal/items/item_model.h"
#include "payment/support/class_tree_refresh.h"

struct ClassTreeDeal : ItemModel {
  std::vector<classp> tops;

  ClassTreeDeal(const char *name, int32_t nblocks) : ItemModel("", 0) {
    deal.deal_name = name;
    for (int32_t i = 1; i <= nblocks; ++i) add_tranche(i, ("T" + std::to_string(i)).c_str(), 1);
    build_vblocks(nblocks);
    deal.items.cmo_nblocks = nblocks;
  }
  ~ClassTreeDeal() { deal.items.cmo_vtop_classes = nullptr; }

  // The top classes of the trees (the first the subordination tree), refreshed.
  void set_tops(std::initializer_list<classp> cs) {
    tops = cs;
    deal.items.cmo_vtop_classes = tops.data();
    deal.items.cmo_ntop_classes = static_cast<int32_t>(tops.size());
    cm_refresh_class_trees(&deal, nullptr, CMO_REFRESH_CUR);
  }
  double bal(int32_t no) { return blk(no)->blk_curbal; }
};
