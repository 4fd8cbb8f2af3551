// The indexes each tranche's cash flows depend on, worked out once after the deal is parsed:
// from the coupons of its own blocks, the notional balances it pays on, the deal's collateral,
// DEFINE variables, credit enhancements, collateral groups and hedges. The interface reads the
// result to tell a caller which index forecasts matter for which tranche.
#pragma once

#include <cstdint>

#include "deal/items/blocks.h"
#include "deal/record/deal.h"


// For each block of the other tranche whose base stage has a multiplier of 0.0, the tranche
// takes every dependency of the other tranche with the other tranche's sub-name.
void notional_tr_dependency(cmop deal, trp tranche, int32_t other_trno);
// When the block's base stage has a multiplier of 0.0, the tranche takes every index of the
// block's coupon with the base stage's sub-name.
void notional_blk_dependency(cmop deal, trp tranche, int32_t blockno);
// Every index 0..last flagged in a script's index-use bytes (`nuse` entries) is pushed into
// every tranche with "NONAME"; nothing without the bytes.
void check_script_index_dependency(cmop deal, const uint8_t *index_use, int32_t nuse);
// 1 when the deal's prepayment model depends on the index, through the engine's prepayment
// models; without them 0, and a deal that names a model stops with "not supported yet".
int cmo_ppmdl_index_dep(cmop deal, int32_t index);

// The whole derivation: which indexes are really used, then every tranche's dependencies.
void cm_tranches_index_dependency(cmop deal);
