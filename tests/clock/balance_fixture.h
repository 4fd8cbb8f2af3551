// A clock deal with tranches and blocks of its own: blocks and tranches are made by the
// fixture, linked into the deal's lists in order, and unlinked before the deal is torn down
// (what the deal's context allocated for a block, such as its ORIGBAL_REDUCED_TO entries, is
// released with it).
#pragma once

#include <deque>

#include "clock/clock_fixture.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/teardown.h"

struct BalanceDeal : ClockDeal {
  std::deque<block> blocks;
  std::deque<tranche> tranches;
  std::deque<trblk> links;

  explicit BalanceDeal(int32_t first = 20240125) : ClockDeal(first) {}
  ~BalanceDeal() {
    deal.items.cmo_blkp_list = nullptr;
    deal.items.cmo_trp_list = nullptr;
    for (tranche &t : tranches) {
      t.t_blocks = nullptr;
      cm_free_pbbr_list(&deal, &t.t_pbbr_list);
    }
    for (block &b : blocks) cmo_free_blkp_elements(&deal, &b);
  }

  // A tranche numbered in order (the first is tranche 0), declared unless told otherwise.
  tranche &add_tranche(uint8_t declared = 1) {
    tranche &t = tranches.emplace_back();
    t.t_trno = static_cast<int16_t>(tranches.size() - 1);
    t.t_declared = declared;
    if (tranches.size() > 1) tranches[tranches.size() - 2].t_next = &t;
    else deal.items.cmo_trp_list = &t;
    deal.items.cmo_ntranches = t.t_trno;
    return t;
  }
  // A block of the tranche with its original and current balance and coupon, linked with the
  // shares given.
  block &add_block(tranche &t, double origbal, double curbal, double coupon = 0.0,
                   double prin_share = 1.0, double int_share = 1.0) {
    block &b = blocks.emplace_back();
    b.blk_no = static_cast<int32_t>(blocks.size());
    b.blk_trp = &t;
    b.blk_origbal = origbal;
    b.blk_curbal = curbal;
    b.blk_curcpn = coupon;
    if (blocks.size() > 1) blocks[blocks.size() - 2].blk_next = &b;
    else deal.items.cmo_blkp_list = &b;
    deal.items.cmo_nblocks = b.blk_no;
    trblk &l = links.emplace_back();
    l.blk_no = b.blk_no;
    l.blk = &b;
    l.prin_share = prin_share;
    l.int_share = int_share;
    trblk **slot = &t.t_blocks;
    while (*slot) slot = &(*slot)->next;
    *slot = &l;
    ++t.t_nblocks;
    return b;
  }
  // Appends an ORIGBAL_REDUCED_TO entry to the block's schedule.
  void reduce_to(block &b, int32_t date, double balance) {
    pbbrp e = cmo_alloc_record<pbbr>(&deal);
    e->pbbr_date = date;
    e->pbbr_balance = balance;
    e->pbbr_ratio = balance / b.blk_origbal;
    pbbrp *slot = &b.blk_pbbr_list;
    while (*slot) slot = &(*slot)->pbbr_next;
    *slot = e;
  }
};
