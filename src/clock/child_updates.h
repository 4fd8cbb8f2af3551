// The update dates of child deals: the period offset a parent keeps for each child it holds, the
// child pay date that a parent's anchor carries to, the months of update history a child has to
// read for its parent, the settlement date that a parent needs of a child, the stale-update mark
// and the child update months that match a parent's update date.
#pragma once

#include <cstdint>

#include "deal/items/dealrefs.h"
#include "deal/record/deal.h"

// Keeps the child's period offset (cmo_diff_curper_to_child) in the deal's record of the child,
// for cm_diff_curper_runtime; nothing when the deal holds no record of the child.
void cm_keep_child_curper_offset(cmop deal, cmop child);
// The child's period offset kept in the deal's record of it; 0 when the deal holds no record of
// the child.
int32_t cm_diff_curper_runtime(cmop deal, cmop child);

// The pay date one month before the first date on the given day that lies after the anchor
// date (period 1) of the deal of the tree named by the pool-number text; the deal's own anchor
// when the tree holds no deal of that name. 0 while the anchor is not known.
int32_t cm_parent_anchor_date_to_child_paydate(cmop deal, const char *pnum, int32_t day);

// The months of update history the child needs from the parent's collateral cutoff: the months
// from the child's update date matching the cutoff month to the base update date. 0 or less
// when none is needed (no cutoff, or the cutoff lies after the base update).
int32_t cm_child_required_use_hist_from_parent_cutoff_date(cmop child, cmop parent,
                                                           int32_t base_cdu_date);

// The settlement date the deal needs of the child: the date, or the child's pay date of the
// period before the one that matches the deal's settlement period when that is earlier (a child
// settled later than it misses the first payment the deal receives).
int32_t cm_determine_child_adj_settle_date(cmop deal, const cmo_dealref *record, cmop child,
                                           int32_t date);

// The months of update history the child must read for the deal at the child's update date:
// the larger of the months back to the deal's collateral cutoff and the deal's own history use
// carried to the child's period length. *earliest (may be NULL) receives the oldest child update
// month that is needed.
int32_t cm_determine_child_use_hist(cmop child, cmop deal, const cmo_dealref *record,
                                    int32_t date, int32_t *earliest);

// Sets the child's stale-update mark when its latest update is older than the update date asked
// for; returns the mark.
int32_t cm_mark_child_stale_cdu(cmop child, int32_t cdu_date);

// The update months of the named child deal that match the deal's update date, in a new list in
// *list that the caller frees with cmo_release; returns their count. The periods of a deal tree
// run in step (a parent period is a child period), so one child month matches. A child whose
// month lies after its latest update gets its stale-update mark. A child that is not loaded
// would have to be opened, which is not supported yet: *list stays NULL and the count is 0.
int32_t cm_child_cduyymm_required(cmop deal, int32_t **list, int32_t parent_date,
                                  const char *child_name, int32_t unused1 = 0,
                                  int32_t unused2 = 0);
