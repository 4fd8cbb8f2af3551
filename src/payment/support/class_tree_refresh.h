// The class-tree refresh: the amounts that credit support, writedowns and the class pay actions
// read from a class are aggregates of its members, rebuilt bottom-up for the families of amounts
// a mask names. Also the two block amounts the refresh and the structural-balance queries share,
// the promotion of a principal-only class's support into its senior class, and the SUPPORT_BASIS
// formula reader.
#pragma once

#include <cstdint>

#include "deal/items/class_refresh_masks.h"
#include "deal/items/classes.h"
#include "deal/record/deal.h"

// With no class, refreshes every top class's tree in order and then, when the mask has bit 1,
// 2 or 8, the pseudo classes; with a class, that class's subtree and its related PO classes.
// A leaf class outside the pro rata writedown family is the fatal
// "REFRESH_TREE: writedown type not PRORATA for leaf-up class %s". Rebuilding the current
// amounts (bit 2) also starts every refreshed class's payment balance `class_balance` from
// `class_curbal`, and a NOTIONAL_WITH_RULES class's `class_notional` from its notional balance.
void cm_refresh_class_trees(cmop deal, classp c, int32_t mask);

// 0 for a block without class; else its current balance times its current intrinsic ratio.
double cm_get_blk_support_curbal(cmop deal, blkp b);

// The block's shortfalls that its class pays back (kinds whose SHORTFALL_PAYBACK is not FALSE):
// INTEREST_LOSS, INTEREST (not for a paid-down block, nor with `skip_interest_as_balance` when
// the class earns interest on it AS_BALANCE), PRINCIPAL_LOSS, COUPONCAP, the four NSINT kinds
// under NSINT, and the writedown balance with WDBALINT; times the current intrinsic ratio.
double cmo_get_blk_support_shortfall_curbal(cmop deal, blkp b, int32_t skip_interest_as_balance);

// Moves a PO class's support balances (those of the mask's bits 1 and 2) to its senior, or with
// no senior only sets them aside, and sets its whole subtree's aside.
void cm_refresh_class_accum_support_promoted_po_class(cmop deal, classp senior, classp po,
                                                      int32_t mask);

// The value of the SUPPORT_BASIS formula that applies to the class (found 1), or 0 (found 0):
// mode 1 its ORIG value; mode 4 with `store` evaluates and stores it (result 0), without it the
// stored value; other modes evaluate without storing.
double cm_support_formula_basis(cmop deal, classp c, int32_t mode, int32_t store,
                                int32_t no_descend, int32_t *found);
