// The copies that keep a run's cash-flow assumptions consistent: the top deal's private copy of
// the caller's assumptions with one deal's own loss assumptions applied, and the saving and
// restoring of the assumptions' three sub-record pointers around a run.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct cfassum;

// The top deal's private copy, made again from the caller's assumptions for `deal` (with the
// deal's own loss assumptions applied); made on first use, released with the top deal.
cfassum *cm_update_cmo_ocmo_cfassump(cmop deal);

// Applies the deal's own loss assumptions to `cfa`, in list order. The vectors point into the
// deal's records; `cfa` does not own them.
void cm_apply_cmodda_info(cmop deal, cfassum *cfa);

// Direction 0 saves the active assumptions' three sub-record pointers (additional rate
// modifications, forbearance recoveries, student-loan transfers); direction 1 puts them back,
// and does nothing before any save.
void cmo_update_cfassum_ptrs(cmop deal, int32_t direction);

// Releases the top deal's private copy and saved-pointer record (records only: every vector they
// point at is borrowed) and the deal's own loss assumptions.
void cm_free_assumption_copies(cmop deal);
