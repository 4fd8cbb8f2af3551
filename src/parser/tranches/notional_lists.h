// The balance definitions of notional blocks that the block keywords hand over: the tranches or
// blocks a notional block follows (NOTIONAL WITH TRANCHE / BLOCK), its balance formulas
// (NOTIONAL WITH FORMULA, BALANCE_LIMIT), and the intrinsic ratio applied to its balance
// (INTRINSIC_BALANCE_RATIO).
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Kinds of cm_pars_notional_list: the names are blocks (1) or tranches (2).
enum : int32_t { CMO_NOTIONAL_LIST_BLOCKS = 1, CMO_NOTIONAL_LIST_TRANCHES = 2 };
// Kinds of cm_is_notional_formula_begin_no_end_trblk: a tranche (2) or a block (3) number.
enum : int32_t { CMO_NTL_TARGET_TRANCHE = 2, CMO_NTL_TARGET_BLOCK = 3 };
// Room of a notional list: 99 names and the -1 that ends the list.
constexpr int32_t CMO_NOTIONAL_LIST_ROOM = 100;

extern const char CMO_MSG_NOTIONAL_SELF[];       // deal, block
extern const char CMO_MSG_NOTIONAL_NO_END[];     // deal, block
extern const char CMO_MSG_NOTIONAL_LIST_LONG[];  // deal, block, the most names
extern const char CMO_MSG_INTRINSIC_TWICE[];     // block number

// Reads a name, or a list of names separated by "+", "," or "&": one name goes to
// blk_notional_group (a block number for kind 1, a tranche number for kind 2), a list to
// blk_notional_list (ended by -1) with blk_notional_group -1. A block may not be notional with
// itself alone; a list of more than 99 names is refused. At error-check level 12 a target whose
// notional FORMULA has no END formula is reported, once.
void cm_pars_notional_list(cmop deal, blkp block, int32_t kind);

// 1 when the tranche (kind 2: any of its blocks) or the block (kind 3) of that number has the
// notional kind FORMULA without an end formula; else, and for other kinds or unknown numbers, 0.
int32_t cm_is_notional_formula_begin_no_end_trblk(cmop deal, int32_t number, int32_t kind);

// Reads [BEGIN formula] [END formula]; when the block then has neither formula, one formula is
// read into the end formula (`end_default` 1, plain NOTIONAL) or the beginning formula (0, after
// COUPON_BAL). A formula given again replaces the earlier one.
void cm_pars_blk_notional_balance_formula(cmop deal, blkp block, int32_t end_default);

// INTRINSIC_BALANCE_RATIO CONSTANT x, or EXCHANGE_RATE [from, to]; a second one for the block is
// fatal.
void cm_pars_intrinsic_balratio(cmop deal, blkp block);
