// The child-deal link of a pool record. It holds NULL, a parsed child deal, or the own-name
// marker: the address of the pool's own name field, standing for re-securitised collateral whose
// child deal is not parsed (or no longer used). Every reader takes the marker as no child deal.
//
// Bit value 2 of the run's `cfa_reremic_cfs_special` runs re-securitised collateral that holds a
// saved child schedule as its own collateral: from the schedule, like an ordinary pool.
#pragma once

#include <cstdint>

#include "deal/items/pools.h"

// Bits of cfa_reremic_cfs_special.
constexpr int32_t CMO_RCFS_SAVE_SCHEDULED = 1;       // save the child schedules while running
constexpr int32_t OCMORCFS_USE_SAVED_SCHEDULED = 2;  // run from the saved child schedules

// The link is the own-name marker.
inline bool cm_pi_has_own_name_marker(const pool *pip) {
  return static_cast<const void *>(pip->pi_cmop) == static_cast<const void *>(pip->pi_pnum);
}

// The parsed child deal behind the pool; NULL without a link or for the own-name marker.
inline cmo *cm_pi_parsed_child(const pool *pip) {
  return cm_pi_has_own_name_marker(pip) ? nullptr : pip->pi_cmop;
}

// The run's `cfa_reremic_cfs_special` bits (those of the assumptions in force); 0 without
// assumptions.
int32_t cm_reremic_cfs_special(cmo *deal);

// The pool runs as its own collateral from its saved schedule: the assumptions ask for it, the
// deal is the top deal and the pool's servicing record holds at least one saved period.
bool cm_runs_saved_child_sched(cmo *deal, const pool *pip);
