// The statistics parameter record of the tranche being analysed: preparing the deal's record
// (a fresh head, the head cleaned for a new fill, or a record appended for a further settlement
// date) and filling it from the statistics cash-flow block: the stream's dates and period count,
// the borrowed cash-flow vectors, the index lag, the per-period vectors and the index-value
// nodes, which the calendar method's fill pass then fills period by period.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"
#include "deal/runstate/memory_blocks.h"

// Index numbers of the two nodes that stand for the tranche itself: its own coupon index and
// its index floor.
constexpr int32_t CMO_IV_OWN_INDEX = 9990;
constexpr int32_t CMO_IV_INDEX_FLOOR = 9989;

// Cleans a parameter record. The deal's own head loses its index-value nodes, its per-period
// vectors and every record appended behind it, and its work count; any record has the fields up
// to its days-till-next-payment holder zeroed. The head-only settings (method, frequency,
// yield-curve switch, handle, override) keep their values.
void cm_clean_ocmot_statsparam(cmop deal, ocmot_statsparam *rec);

// Prepares the deal's parameter record and, with a block, fills it; returns the record filled.
// Without a head a new one is made; with `append` a record is appended at the end of the chain
// (with a zeroed days-till-next-payment holder); otherwise the head is cleaned and loses its
// override. With the block: the stream of its periods from the statistics settlement date, the
// index lag of the statistics tranche (a positive lag adds its periods to the stream), vectors
// of the stream plus 12 extra periods (12 - lag for a lag of 0 or below), one index-value node
// per index of the deal that has history (then the tranche's own-index and floor nodes) unless
// appending, and the calendar method's fill pass.
ocmot_statsparam *cm_fill_statsparam(cmop deal, mb *block, int32_t append);
