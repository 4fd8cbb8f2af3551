// Index use carried from a child deal into its parent: a pool backed by a child tranche makes
// the parent use every index the child uses, under the same sub-series names and with the
// child's monthly history merged into the parent's. The parent's own INTERNAL_IDX_INFO history
// that the child's replaces is set aside and, once the parent's index file has been read, fills
// the months that are still empty.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"
#include "deal/record/deal_vectors.h"

// Ways of merging one monthly vector into another.
enum : int32_t {
  CMO_MERGE_LARGER = 0,    // a source value replaces a smaller one (and -1007 an empty 0.0)
  CMO_MERGE_FILL_GAPS = 1, // a source value fills only months holding 0.0 or -1007
};

// Merges the monthly values `src` (one a month from `src_start` to `src_end`, yyyymmdd dates
// whose days are ignored) into the destination vector of `*dest_n` entries from `*dest_start`
// to `*dest_end`. A destination that is empty, starts at 0, starts after the source or ends
// before it is first made anew over both ranges (zero-filled, the old values at their months).
// The deal gives the allocation context (NULL: the default one). The destination arguments
// are updated; nothing changes when the new vector cannot be had.
void cmo_merge_vectors_with_start_dates(cmop deal, double **dest, int32_t *dest_n,
                                        int32_t *dest_start, int32_t *dest_end,
                                        const double *src, int32_t src_start, int32_t src_end,
                                        int32_t mode);

// Makes `deal` use index `index` as the child deal uses it: every sub-series of the child's
// record is marked used by the deal with `flags` (widened by the child's collateral-only and
// prepayment-only uses), the child's histories are merged into the deal's sub-series that take
// history from children only, the deal's use level is raised by the child's, and, under
// forecast resolution 2, the child's per-bond forecast names are registered. A deal that did not
// use a built-in index before takes the child's names for it; the child's origin code and its
// request for the UNKNOWN index's initial value pass on too. For every sub-series the deal
// takes the child's mark that an index history was loaded and counts as a deal using indexes;
// a set-aside own history marks the deal (clock.saved_idx_hist). `child` may be NULL (a record
// without its deal: no mark passes).
void inherit_daughters_indexes(cmop deal, int32_t index, cmo_vindex_info *rec, cmop child,
                               const cmo_vindex_info *child_rec, uint8_t flags);

// Merges every set-aside history of the deal back into its sub-series, filling only the months
// that are still empty or unknown. The set-aside vectors stay with their sub-series (and the
// deal's mark stays set: a later read of the index file overwrites the months again, and the
// set-aside values then fill its gaps again).
void cmo_process_saved_internal_idx_hist(cmop deal);
