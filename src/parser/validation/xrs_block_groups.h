// The XRS group of every XRS block: the XRS (or XRS_IO) pseudo group whose amounts pay it, found
// from its selector (PO strip, IO strip, WACIO), from the bands its XRS keyword names, from the
// underlying tranches of the exchanges that make its tranche, or from the classes its class
// combines; 0 when the block stands on no such group.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Settles blk_xrs_groupno of every block still at -999, once.
void cm_setup_block_xrs_groupno(cmop deal);

// 1 when group x is an XRS pseudo group over band k + 1 of group g (k counts from 0): a subset
// XRS group whose band is that band, or one made of groups of which one is; else 0.
int xrs_group_backed_by_group(cmop deal, int32_t x, int32_t g, int32_t k);
