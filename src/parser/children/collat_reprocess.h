// The deal tree after its children are in place: every deal learns at which period offsets from
// the top deal its cash flows are wanted (over every path that reaches it), pools drop the
// cluster parts they no longer need, and a child that no reference reaches any more is refused.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "deal/record/deal.h"

// "Deal %.200s parsed but not referenced in any parent deal"
extern const char CMO_MSG_NOT_REFERENCED[];

// The period window of one deal of the tree relative to the top deal: the lowest and highest
// offset over all paths that reach it (1200 and -1200 while no path has), and the largest
// accumulated negative offset on such a path (its lead periods).
struct cm_curper_window {
  int32_t lowest = 1200;
  int32_t highest = -1200;
  int32_t lead = 0;
};
using cm_curper_windows = std::unordered_map<const cmo *, cm_curper_window>;

// Reprocesses the tree's collateral information: cluster parts dropped, period windows computed
// (each reference keeps its child's offset in `dr_curper_offset`), the children's maximum
// collateral terms carried up the tree when the matriarch's child-terms mark asks for it (the
// mark is cleared), every child checked to be
// reached ("Refilling the reduced handle of child deal <name> is not supported yet" for a child
// with a reduced handle of its own; the children carry their parent's). The windows
// are returned for the caller to read. `reprocess` asks for reclustering the deals that received
// exploded pass-through collateral; no deal receives any yet.
cm_curper_windows cm_reprocess_collat_info(cmop top, int32_t reprocess);

// The period windows of the tree below the deal, walked from the top deal (level 0).
void cm_set_curper_offsets(cmop deal, int32_t level, cm_curper_windows &windows);

// Drops the cluster parts of the deal's pools that hold no member pools, unless the caller keeps
// cluster details; a deal without child pools in the clustering modes 1 and 4 keeps them all.
void cm_remove_pi__pclp(cmop deal);
