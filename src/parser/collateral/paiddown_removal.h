// Paid-down pools dropped from the deal's pool list at the end of a collateral section, keeping
// one pool for every group whose pools are all paid down; and the re-REMIC representative
// lines offered to the caller's override-asset callback.
#pragma once

#include "deal/record/deal.h"

// Drops every paid-down pool except the first pool of a group that has no live pool; the order
// of the pools that stay is unchanged.
void cm_remove_paiddown_collat(cmop deal);

// True when the section's end offers the deal's replines to the override-asset callback.
bool cm_wants_reremic_replines(const cmo *deal);
// Offers every candidate pool to the override-asset callback (parser/children/
// override_asset_parse.h), under its saved names when it has them (put back unless the callback
// takes the pool). A pool the callback takes gets the skip mark and loses its ARM record.
void cm_convert_reremic_replines(cmop deal);
