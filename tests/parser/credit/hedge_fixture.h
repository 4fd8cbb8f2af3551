// Test support for HEDGE records: a deal with tranches A (blocks 1 to 3, original balances 1000,
// 2000, 3000) and B (block 4, 4000) declared by hand, the blocks the records append released with
// the deal, and a dump of a hedge's terms and legs.
#pragma once

#include <cstdio>
#include <string>

#include "deal/items/hedges.h"
#include "deal/items/item_records.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/teardown.h"
#include "parser/credit/hedge_section.h"
#include "parser/records/records_fixture.h"

// The hedge records come after the tranches, so a new block is block 5.
struct HedgeDeal : RecordDeal {
  explicit HedgeDeal(int32_t level = 0) : RecordDeal(level) {
    deal.deal_name = "HEDGEDEAL";
    add_tranche(0, "R", 0);
    add_tranche(1, "A", 3);
    add_tranche(2, "B", 1);
    for (int i = 1; i <= 4; ++i) blk(i)->blk_origbal = 1000.0 * i;
    deal.items.cmo_nblocks = 4;
    deal.items.cmo_ntranches = 2;
  }
  ~HedgeDeal() {
    cm_free_hedges(&deal);
    cmo_definevars_free(&deal); // the termination-date variables
    // The blocks the records appended belong to the deal.
    blkp b = blocks.back().blk_next;
    blocks.back().blk_next = nullptr;
    while (b) {
      blkp next = b->blk_next;
      cmo_release(&deal, b->blk_notional_list);
      free_expr_unlink(b->blk_notional_begin);
      free_expr_unlink(b->blk_notional_end);
      cmo_free_record(&deal, b);
      b = next;
    }
    cmo_release(&deal, deal.items.cmo_blkp_vect);
    deal.items.cmo_nblkp_vect = 0;
  }

  hedgep find(const char *name) { return cm_hedge_namep(&deal, name); }
  blkp block_no(int32_t no) {
    blkp b = deal.items.cmo_blkp_list;
    while (b && b->blk_no != no) b = b->blk_next;
    return b;
  }

  // The hedge's terms, then each leg as name:number role direction type tranche block flags and
  // the name of its termination leg.
  static std::string dump(const hedge *h) {
    if (!h) return "none";
    std::string s = "type " + std::to_string(h->hg_type) + " covers " +
                    std::to_string(h->hg_covers) + " rate " + fmt(h->hg_swaprate) + " dates " +
                    std::to_string(h->hg_startdate) + "-" + std::to_string(h->hg_enddate) +
                    " trade " + std::to_string(h->hg_tradedate) + " term " +
                    std::to_string(h->hg_termination_date) + " balance " +
                    std::to_string(h->hg_balance_block) + " on";
    for (int32_t i = 0; i < h->hg_n_on; ++i)
      s += " " + std::to_string(h->hg_on_types[i]) + ":" + std::to_string(h->hg_on_numbers[i]);
    for (const hleg *l = h->hg_legs; l; l = l->hl_next) {
      s += std::string(" | ") + l->hl_name + ":" + std::to_string(l->hl_number) + " " +
           std::to_string(l->hl_role) + " " + std::to_string(l->hl_direction) + " " +
           std::to_string(l->hl_type) + " " + std::to_string(l->hl_tranche) + " " +
           std::to_string(l->hl_block) + " " + std::to_string(l->hl_flags);
      if (l->hl_termination_leg) s += std::string(" term ") + l->hl_termination_leg->hl_name;
    }
    return s;
  }
  static std::string fmt(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
  }
};
