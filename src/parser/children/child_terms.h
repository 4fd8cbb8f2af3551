// A parent deal backed by child deals runs at least as far as each child, shifted by the
// periods by which the child's update runs ahead of the parent's: the child's maximum terms and
// vector sizes are carried up into the parent.
#pragma once

#include <cstdint>

#include "deal/items/dealrefs.h"
#include "deal/record/deal.h"

// 1 when a term or size of the parent is below the child's (shifted where it counts periods),
// else 0. With `update` 0 nothing changes; otherwise every such value is raised (the vector
// sizes capped at 1200).
int32_t cm_propagate_child_max_collat_terms(cmop parent, cmop child, int32_t update);

// Whether the group's pools are backed by child deals: 0 none of them; 1 all come from references
// to one child deal name (*ref, may be NULL, receives the first such reference); 2 from more than
// one name (*ref NULL).
int32_t cm_group_has_child_collat(cmop deal, int32_t groupno, cmo_dealref **ref);

// Carries maximum terms bottom-up over the whole tree below the deal, each deal once: a deal
// whose terms grew recomputes them and, when it is a child or `allocate` is set, reallocates its
// collateral vectors.
void cmo_update_all_child_max_collat_terms(cmop deal, int32_t allocate);
