// Reduced ("rump") public handles of child deals: every child deal of a tree gets a handle of the
// public layout, chained behind the topmost handle, filled on demand and removed with the child.
#pragma once

#include <cstdint>

#include "api/ocmo.h"
#include "deal/record/deal.h"

// Fill kinds of cmoi_fill_rump_ocmop.
enum : int32_t {
  CMOI_FILL_RUMP_ALL = 0,      // the complete fill of a top deal's handle
  CMOI_FILL_RUMP_POOLS = 1,    // the pool list and the weighted-average pools
  CMOI_FILL_RUMP_TRANCHES = 2, // the tranche information
};

// Makes the child deal's handle (through the deal's allocation context), links it to its parent's
// handle and appends it to the chain of the tree's handles. Returns the handle.
OCMO *cmoi_init_rump_ocmop(cmop child);
// Fills the deal's own handle by kind; another kind is "CMOI_FILL_RUMP_OCMOP: bad fill_all type".
void cmoi_fill_rump_ocmop(cmop child, int32_t kind);
// Unlinks the child deal's handle from the chain, gives the handles whose parent it was a new
// parent, and frees the handle with everything it owns. A top deal is refused ("Can't remove top
// most ocmop").
void cmoi_remove_rump_ocmop(cmop child);

// Gives every child deal of the tree below `deal` that has no handle yet its reduced handle,
// with the handle defaults and filled with its tranche information, parents before their children; each pool backed by a
// child deal then refers to that handle. Called once the tree is parsed.
void cmoi_make_tree_rump_ocmops(cmop deal);
