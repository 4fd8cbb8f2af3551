// A test deal for the TRANCHE records: the tranche test deal with its reference-table directory
// at tests/data/parser/tranches (the tranche-type table), whose tranches the records make and
// the fixture releases, and small accessors of what the records made.
#pragma once

#include <string>
#include <vector>

#include "deal/items/lookups.h"
#include "parser/tranches/tranche_fixture.h"

inline const std::string kTrancheDataDir = std::string(OCMO_TEST_DATA) + "/parser/tranches/";

struct DeclDeal : TrancheDeal {
  explicit DeclDeal(int32_t level = 0, const std::string &idl = kTrancheDataDir)
      : TrancheDeal(level) {
    deal.conv.idl_dir = idl;
  }
  ~DeclDeal() {
    trp t = deal.items.cmo_trp_list;
    while (t) {
      trp next = t->t_next;
      cmo_free_tranche(&deal, &t);
      t = next;
    }
    deal.items.cmo_trp_list = nullptr;
    cmo_release(&deal, deal.items.cmo_vtranches);
    cmo_release(&deal, deal.blocks.cmo_vtranches_display_order);
    free_expr_unlink(deal.blocks.cmo_default_paid_down_when);
    deal.blocks.cmo_default_paid_down_when = nullptr;
  }

  // The tranche of that name, or NULL.
  trp tr(const char *name) {
    for (trp t = deal.items.cmo_trp_list; t; t = t->t_next)
      if (std::string(cm_longname(&t->t_name)) == name) return t;
    return nullptr;
  }
  // The tranche's links as (block number, principal share, interest share).
  struct link_view {
    int32_t blk_no;
    double prin, interest;
  };
  static std::vector<link_view> links_of(trp t) {
    std::vector<link_view> out;
    for (const trblk *l = t->t_blocks; l; l = l->next)
      out.push_back({l->blk_no, l->prin_share, l->int_share});
    return out;
  }
  std::vector<int32_t> display_order() const {
    const cmo_block_fields &f = deal.blocks;
    return {f.cmo_vtranches_display_order,
            f.cmo_vtranches_display_order + f.ntranches_display_order};
  }
};
