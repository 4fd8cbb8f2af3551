// The set-up of an account holdback through the additional-info service (request 183): the
// named group's record from the caller's record, its schedule handed down its subgroup tree,
// the subset groups that share it and the all-zero records of the aggregate-only groups; and
// the removal of a group's or the whole deal's holdback of a kind.
#pragma once

#include <cstdint>

#include "api/ocmo_forecast.h"
#include "deal/record/deal.h"
#include "payment/holdbacks/holdback_tree.h"

// Sets, replaces or (with a NULL record) removes group `groupno`'s holdback of the kind. A
// group outside the root group's tree, or one inside another named group's tree, is left as it
// is. The caller's record is copied.
void cm_setup_account_holdback(cmop deal, int32_t groupno, int32_t kind, const ocmoahb *settings);

// Frees the kind's records of every group.
void cm_free_all_group_ahbps(cmop deal, cm_holdback_slots &slots, int32_t kind);

// Frees the kind's records of g and, unless it is a subset group, of its subgroups' trees.
void cm_free_group_ahbps_tree(cmop deal, cm_holdback_slots &slots, const group *g, int32_t kind);

// Gives every group without a record of the kind an all-zero (aggregate-only) one, and lets
// each subset group take its members' schedule when they share one.
void cm_setup_account_holdback_dummy_groups(cmop deal, cm_holdback_slots &slots, int32_t kind);
