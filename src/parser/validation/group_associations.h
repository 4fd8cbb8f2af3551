// What the collateral groups inherit from each other once the tree is final: the default
// interest-shortfall entries, the asset-presence words, the association map of every group (one
// byte per group number: 1 itself, 2 below, 4 above, 8 a subset group drawing on it, 16 a group
// it draws on as a subset group), the servicer-advance settings and the pricing units.
#pragma once

#include <cstdint>
#include <vector>

#include "deal/record/deal.h"

struct group;
struct ppc;

// Bits of a group's association map entries.
enum : uint8_t {
  CMO_ASSOC_SELF = 1,
  CMO_ASSOC_BELOW = 2,
  CMO_ASSOC_ABOVE = 4,
  CMO_ASSOC_SUBSET_USER = 8,
  CMO_ASSOC_SUBSET_SOURCE = 16,
};

extern const char CMO_MSG_SERVICER_ADVANCE_MISMATCH[]; // "SERVICER_ADVANCE flag of %s mismatch ..."
extern const char CMO_MSG_PRICING_UNIT_DIFFERS[];      // "Pricing unit of group %s different ..."

// Every group that is not a subset group and has no INTEREST_SHORTFALL rules of its own gets its
// FULL_PREPAY, PARTIAL_PREPAY and LOSS entries (and SSRA when the deal uses it), where missing.
void cm_finalize_intshort(cmop deal);
// The asset-presence walk steps, and the subset groups' words from their subgroups.
void cm_resetg_group_has_assets(cmop deal, group *g);
void cm_collectg_group_has_assets(cmop deal, group *parent, group *child);
void cm_collect_subset_group_assets(cmop deal);

// The association maps of every group (released first when the root already has one).
void cm_build_group_association_map(cmop deal);
// The walk of the map set-up at path[depth].
void cm_walk_group_association_tree(cmop deal, std::vector<int32_t> &path, int32_t depth);

// SERVICER_ADVANCE settings down and up the tree; -1 for a group whose subgroups differ.
void cm_refresh_group_sevicer_advance(cmop deal);
// PRICING SPEED and PRICING_DRAW_RATE units down and up the tree.
void cm_refresh_pricing_units(cmop deal);
void cm_refresh_group_pricing_units(cmop deal, group *g);
// A deep copy of a prepayment or draw curve through the deal's context: its settings, its
// name and its ramp (the curve's rise periods of values, in room for two more).
ppc *cm_cpymalloc_ppcp(cmop deal, const ppc *curve);
// Reserves n further group slots for subset groups the caller adds later, n cut so that no
// group number passes 383: the table grows to the highest group number plus n (new slots
// empty), the deal's count of added items grows by n, and built association maps are rebuilt
// to the table's size.
void cm_premake_addl_subset_groups(cmop deal, int32_t n);
