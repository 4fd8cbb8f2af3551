// The floating fixture deal FLOATRUN (tranche A pays one-month LIBOR plus 0.5, B and C keep
// fixed coupons), opened with the caller's index function and run at 6 CPR on request.
#pragma once

#include "api/handle/index_fcn_deal.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "deal/items/lookups.h"
#include "deal/items/record_vectors.h"

struct FloatDeal : IndexFcnDeal {
  FloatDeal() : IndexFcnDeal("FLOATRUN") {}
  // The first block of the tranche.
  blkp block_of(int32_t trno) const {
    return cmo_link_blockp(deal(), cmo_trancheno_p(deal(), trno)->t_blocks);
  }
  // The index number of A's coupon.
  int32_t libor() const { return block_of(1)->blk_base_stage.stage_index; }
  void run() {
    double speeds[2] = {0.0, 6.0};
    ocmo_cashflows(h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  }
};
