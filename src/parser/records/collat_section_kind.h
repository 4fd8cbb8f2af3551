// The kind of a deal's collateral section: how the pool lines that follow were obtained.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Collateral section kinds (`hdr.collat_section_kind`), in keyword order.
enum : int8_t {
  CMO_COLLAT_UNKNOWN = 0,
  CMO_COLLAT_ASSUMED = 1,
  CMO_COLLAT_REALFULL = 2,
  CMO_COLLAT_REALWAVG = 3,
  CMO_COLLAT_PLUG = 4,
  CMO_COLLAT_DERIVED = 5,
  CMO_COLLAT_UPDATED_SCHED = 6,
  CMO_COLLAT_SCHEDULE = 7,
};

// The kind keyword at the cursor (UNKNOWN, ASSUMED, REALFULL, REALWAVG, PLUG, DERIVED,
// UPDATED_SCHED or SCHEDULE, a whole word), for the collateral section's reader: when one
// follows it becomes the deal's collateral section kind and is returned; else the kind stays,
// nothing is read, and -1 is returned.
int32_t cm_pars_collat_section_kind(cmop deal);
