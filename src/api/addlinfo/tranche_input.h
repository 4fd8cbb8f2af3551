// How a tranche request names its tranche: the tranche number in addl_info_no, from 0 (the
// residual) to the deal's highest tranche number.
#pragma once

#include <cstdint>

#include "api/ocmo_addl_info.h"
#include "deal/items/blocks.h"
#include "deal/record/deal.h"

// Tranche `no` of the deal, from its tranche vector when built, else from its list; NULL with
// "Invalid trnum passed - %d" (the request fails) for a number outside 0 to the highest tranche
// number.
trp cm_addlinfo_tranche(cmop deal, OCMO_ADDL_INFO *info, int32_t no);

// The history entry of an update date: its place among the months read before the latest
// update, the entry after them for the latest update, -1 for any other date.
int32_t cm_addlinfo_history_entry(const cmo_clock &clock, int32_t date);

// The tranche's distribution mark at the update the deal stands at (the earlier of its current
// and latest update): 1 when that update carried a distribution section for the tranche; 0 when
// it did not, or the date is none of the update-history months.
int32_t cm_addlinfo_cdu_dist_mark(cmop deal, const tranche &t);
