// Balance sums over the deal's blocks: the credit-support bases and group original balances
// add one balance of the blocks of a group, optionally only those of one kind of XRS strip.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Balance kinds of cm_get_blkbal; any other kind sums the current balances.
enum : int32_t {
  CMO_BLKBAL_ORIGINAL = 1,   // the original balance (ORIGBAL_REDUCED_TO: its first amount)
  CMO_BLKBAL_SETTLEMENT = 2, // the balance at settlement
  CMO_BLKBAL_CURRENT = 4,
};
// XRS filters of cm_get_blkbal; any other value keeps no block.
enum : int32_t {
  CMO_XRS_ALL = 0,     // every block
  CMO_XRS_PO = 1,      // blocks of XRS PO tranches (XRS number -1)
  CMO_XRS_NOT_STRIP = 2, // blocks whose XRS number is none of -1, 1 and -2
  CMO_XRS_IO = 3,      // blocks of XRS IO tranches (XRS number -2)
};

// The sum of one balance over the blocks of the group (0: all) that pass the XRS filter,
// leaving out blocks of pseudo tranches and blocks turned into notional blocks (flag bit 0).
double cm_get_blkbal(cmop deal, int32_t kind, int32_t groupno, int32_t xrs_filter);
// The same sum over the bonds alone, for the credit-support basis: the blocks of exchange,
// expense, credit, IRR and hedge tranches and of class pseudo tranches pay no principal, and an
// EXCHANGE block would count the bonds it exchanges twice.
double cm_get_bond_blkbal(cmop deal, int32_t kind, int32_t groupno, int32_t xrs_filter);
