// The statistics cash flows of a tranche of the run: the tranche's stored period records read
// into the calling thread's utility memory block for one holding. Not built yet.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"
#include "deal/runstate/memory_blocks.h"

// Fills the utility block with the tranche's statistics cash flows for a position of `face`
// (principal and interest percentages, builder flags, exchange data) and returns it, setting
// *scale to the fraction of the tranche the face represents. Raises "Statistics cash flows of a
// tranche of the run cmo_make_tranche_utilmb is not supported yet" and returns NULL.
mb *cmo_make_tranche_utilmb(cmop deal, int32_t trno, double face, double pct_princ,
                            double pct_int, int32_t flags, const void *forex, double *scale);
