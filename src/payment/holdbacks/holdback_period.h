// The account holdbacks' part of a deal's period and run: each period, for every account kind
// the root group carries, the named groups' holdbacks computed and spread down their trees, the
// subset groups mirrored, every new holdback booked, and the aggregate-only groups above given
// the movements of the groups below them; the clean-up period, in which everything still held
// falls due; and the run start, which clears what a previous run left scheduled.
#pragma once

#include <cstdint>

#include "deal/items/group_record.h"
#include "deal/record/deal.h"
#include "payment/holdbacks/holdback_tree.h"

// Reset step of the holdback refresh: the group's new holdback, and in an aggregate-only record
// also this period's released and lost amounts, become 0. Leaf groups are never reset.
void cm_resetg_new_holdback(cmop deal, group *g);

// Collect step of the holdback refresh: the parent takes the subgroup's new holdback and, when
// the parent is aggregate-only, its released and lost amounts of this period, each converted
// from the subgroup's currency into the parent's.
void cm_collectg_new_holdback(cmop deal, group *parent, group *child);

// The period's holdback step: for each account kind whose root-group slot is set.
void cm_handle_account_holdbacks(cmop deal);

// One kind's period step: compute, book, release everything in the clean-up period, and pass
// the movements to the aggregate-only groups.
void cm_handle_one_account_holdback(cmop deal, int32_t kind);

// Whether the current period is the one in which everything still held falls due: the run's
// end, the period of an executed optional redemption or later, or (for a deal without a
// terminate date) when every leaf group has paid down and the reinvestment period is over.
bool cm_holdback_release_cleanup_per(cmop deal);

// Later in the period than cm_handle_account_holdbacks: when the period is the clean-up period,
// releases everything held for each kind and re-applies the aggregate-only groups' movements.
void cm_cleanup_release_account_holdbacks(cmop deal);

// Run start: clears every record's carry and schedules.
void cm_init_holdback_status(cmop deal);

// The aggregate-only groups' share of the period (records without a release vector): with
// `undo`, first takes back what was applied to them earlier in the period; then rebuilds their
// figures from the groups below and applies released less new holdback, and the loss.
void cm_refresh_holdback_dummy_groups(cmop deal, cm_holdback_slots &slots, int32_t kind,
                                      bool undo);
