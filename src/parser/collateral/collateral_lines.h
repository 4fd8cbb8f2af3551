// One collateral line of a deal file, update file or internal collateral string into a pool
// record: the line kinds, the calls of the keyword dispatcher and the line's error frame.
#pragma once

#include "deal/items/pools.h"
#include "deal/record/deal.h"

// Fills the pool record in *pipp (allocated and linked by the caller) from the current record,
// whose cursor stands on the kind character `line_kind` (M R T U W B C D S, '!' or 0).
// `with_phase`: called from a COLLATERAL section, so that the list-tail and phase slots are read
// and written; `is_new`: 0 for an update line of a REAL_COLLAT deal, which updates the existing
// record. An error below frees the line's private copies and restores the deal's current pool
// before it passes on. On return *pipp holds the record actually filled. Returns 1 when an S
// line's block ended at a record that is now the current one (the caller must not read past
// it), else 0.
int cmo_pars_collat_line_to_pip(cmop deal, pool **pipp, int with_phase, int is_new,
                                int line_kind, pool **tailpp, pool **phasepp);
