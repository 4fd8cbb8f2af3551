// The clocks of a deal tree: the period offset between a deal and a child deal, the direct-parent
// test, and a parent's pay and update dates carried to a child. Deals of a tree are chained from
// the top deal (`matriarch`, `next_in_tree`); a child deal points at its parent.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// 1 when a is the direct parent of b (b's parent), else 0.
int32_t cm_is_direct_parent_cmop(cmop a, cmop b);
// The number d of periods by which b's periods run ahead of a's: the period of b in the month
// of a's anchor date (a's period 1), less 1; b's period of a pay date is a's period + d.
int32_t cm_diff_curper(cmop a, cmop b);
// The same from a parent to a child deal.
int32_t cmo_diff_curper_to_child(cmop parent, cmop child);
// The number of periods by which the child's update is ahead of the parent's:
// the child's start period - (d + the parent's start period). May be negative.
int32_t cm_child_cdu_advanced_npers(cmop parent, cmop child);
// The deal of the tree named `name` (the deal itself included); NULL when none.
cmop cm_find_tree_deal(cmop deal, const char *name);
// The pay date of the named deal of the tree that matches the deal's pay date: its period shifted
// to the child, in the child's pay month on the given day (the child's own pay date when the day
// is not above 0). 0 when the tree holds no deal of that name. Trailing arguments are not read.
int32_t cm_deal_paydate_to_child_paydate(cmop deal, int32_t paydate, const char *child_name,
                                         int32_t day, int32_t unused1 = 0, int32_t unused2 = 0);
// The child's update date that matches the deal's update date.
int32_t cm_cdu_date_parent_to_child(cmop deal, cmop child, int32_t cdu_date);
