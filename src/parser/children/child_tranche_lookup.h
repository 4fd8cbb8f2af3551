// The tranches of a child deal that back a parent: the child tranche a parent's pool names, its
// first block, and the mark a tranche carries once it backs a parent (the child counts its
// backing tranches once each). The messages name both deals.
#pragma once

#include <cstdint>

#include "deal/items/blocks.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_CHILD_TRANCHE_NOT_FOUND[]; // "Tranche %s not found in child deal %.200s backing deal %.200s"
extern const char CMO_MSG_BACKING_TRANCHE_NOT_FOUND[]; // "For deal %.200s tranche %s is used to back a parent but not found in CDI"

// The child's tranche of that name (a long name by its full text). A missing one raises
// "Tranche <name> not found in child deal <child> backing deal <deal>" with `raise`, else NULL.
trp cmo_child_trname_to_trp(cmop deal, cmop child, const char *name, int32_t raise);
// The first block of that tranche (through its first block link); NULL when the tranche has no
// block links, or is missing and `raise` is 0.
blkp cmo_child_trname_to_first_blkp(cmop deal, cmop child, const char *name, int32_t raise);
// Marks the child's tranche of that name as backing a parent (the child's backing_count rises
// the first time) and returns it. A missing one leaves "For deal <child> tranche <name> is used
// to back a parent but not found in CDI" in the error record, raised with `raise`, else NULL.
trp cmo_set_child_trp_backing_parent_deal(cmop child, const char *name, int32_t raise);

// 0 when the deal as parsed serves the named tranche, 2 when it has no such tranche. A deal is
// always parsed whole (the collateral of every group is read whatever tranches it is parsed
// for), so every tranche it has is served.
int32_t cm_is_deal_parsed_ok_for_tranche(cmop deal, const char *name);

struct pool;
// A tranche that pays no principal: notional in all its blocks, or with no block link taking
// principal.
bool cm_tranche_without_principal(const tranche *t);
// 1 when the pool is backed by a child deal whose tranche it names pays interest only, else 0.
int32_t cm_underlying_asset_is_io(cmop deal, const pool *pip);
