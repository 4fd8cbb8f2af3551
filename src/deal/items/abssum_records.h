// The per-type store of a deal's ABS summary information records: one chain head per info type
// number (OCMOABSI_N_TYPES of them), kept while the deal file is read. It is made by the first
// reader of the deal file that needs it and released with the deal's sections.
#pragma once

#include "deal/record/deal.h"

// Makes the deal's per-type store (all chains empty) unless it exists.
void cm_alloc_absi_refs(cmop deal);

// Releases the deal's ABS summary stores and clears their slots.
void cmo_abs_summary_info_free(cmop deal);
