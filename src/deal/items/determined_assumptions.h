// The loss assumptions a deal determines itself (DEAL_DETERMINED_ASSUMPTIONS): recovery lag,
// loss severity and forbearance recovery, one record per kind in order of first mention. A run
// applies them over the caller's assumptions for that deal.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

enum : int32_t {
  CMO_DDA_NONE = 0,
  CMO_DDA_RECOV_LAG = 1,
  CMO_DDA_LOSS_SEVERITY = 2,
  CMO_DDA_FORB_RECOV = 3
};

// One deal-determined assumption. RECOV_LAG keeps its months in `recov_lag`; LOSS_SEVERITY and
// FORB_RECOV their number as written in `value` (999.0 for LOSS_SEVERITY AGGREGATE). The
// severity and the recovery are one-element vectors (entry 1), so that a run can point its
// assumptions at them.
struct cmoddap {
  cmoddap *next;
  int32_t kind;
  int32_t recov_lag;
  double value;
  double severity[2];  // LOSS_SEVERITY: percent (100.0 for AGGREGATE)
  double recovery[2];  // LOSS_SEVERITY: 1 - severity / 100 while the deal has no FORB_RECOV;
                       // FORB_RECOV: its value
};

// The deal's record of `kind`; when it has none and `create` is set, a new zero-filled record
// of that kind appended to the list, else NULL.
cmoddap *cm_get_cmoddap(cmop deal, int32_t kind, int create);

// Releases the deal's list.
void cm_free_cmoddap_list(cmop deal);
