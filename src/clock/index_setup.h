// The index set-up of a deal: whether it needs index history, the read of its IDX file, the
// first period whose index values the run projects, the reach of the index history, and the
// current index values. The index-file reader and the index-value look-up belong to layers
// above the clock: they come in through the deal's index services (`clock.idx_services`), and
// a service that is not there raises "Function <name> is not supported yet".
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Modes of the IDX file read.
enum : int32_t {
  CMO_IDX_READ_NORMAL = 0,   // history from the month the deal needs
  CMO_IDX_READ_REGISTER = 1, // header and sub-name rows only: marks the indexes the file holds
  CMO_IDX_READ_WHOLE = 2,    // as normal, over the whole file
};

struct cmo_index_services {
  // Reads the deal's index history in a mode above (cm_pars_idx_file).
  void (*pars_idx_file)(cmop deal, int32_t mode) = nullptr;
  // The index value at the deal's index need date and period (cm_get_index_val2): index number,
  // sub-series name or NULL, asset name or NULL, block or NULL, lag in periods.
  double (*get_index_val2)(cmop deal, int32_t index, const char *subname, const char *asset,
                           blkp block, int32_t lag) = nullptr;
};

extern const char CMO_MSG_IDX_NOT_FILLED[]; // "Deal %.200s: IDX file %s has to be filled up ..."

// The index set-up of the parse driver. The deal's index records are first brought up to the
// environment's list. The deal needs index history when its blocks said so while they were
// parsed, or when it uses an index with a use kind among 1, 2 and 4; each such index is marked
// as expecting its history from the IDX file. idx_hist_state becomes 1 when history is needed,
// else 0. The IDX file is read when history is needed or the whole file is asked for: with
// the read-whole-file setting and no USE_INTERNAL_IDX_INFO in modes 1 then 2, else in mode 0.
// After the read, a deal marked as holding set-aside own histories (clock.saved_idx_hist, see
// clock/index_inheritance.h) merges them into the months the read left empty.
// A new deal (newdeal_idx_mode not 0) whose history, once loaded (state 2), is filled only to a
// month before the index month of its first pay date raises "Deal %.200s: IDX file %s has to be
// filled up to deal issue date. %s " (deal, IDX file name, cm_missed_init_indexes_msg) when some
// index it uses has no initial value either.
void cm_setup_idx_info(cmop deal);

// The first period whose index values the run projects becomes the start period.
void cm_set_indexper_to_startper(cmop deal);

// From latest_idx_date: latest_idx_curper, the deal period whose index date (its pay date
// moved back by IDX_DEAL_OFFSET months) falls in that month, and idx_hist_months_ahead, the
// months by which the filled history reaches beyond it (0 when it does not). Without a latest
// index month both are 0.
void cm_latest_idx_date_to_startindexper(cmop deal);

// The index value through the deal's index services (cm_get_index_val2 of the index layer).
double cm_get_index_val2(cmop deal, int32_t index, const char *subname, const char *asset,
                         blkp block, int32_t lag);

// The current index values: for every index the deal uses, its value at the current period's
// index date (the current date moved back by IDX_DEAL_OFFSET months), kept in clock.cmih_vals by
// index number (0.0 for unused indexes). The need date and period are put back afterwards.
void cmo_fill_cmih_vals(cmop deal);
