// The multi-period driver of the loan calculator: runs a prepared block period by period until
// it pays off or reaches a period limit, and clears every vector cell past the pay-off.
#pragma once

#include <cstdint>

struct mb;

// Results besides the number of periods computed.
enum : int32_t {
  CMBS_RUN_NOT_READY = -1,   // the block is not ready; nothing touched
  CMBS_RUN_PAID_AT_ONE = -2, // paid off in period 1: no period computed
  CMBS_RUN_FAILED = -3,      // the one-period step failed
};

// Runs `block` for periods 1..limit; `nper` is the last cell the caller expects filled (the
// cells cleared after a pay-off). Returns the number of periods computed (pay-off period - 1),
// `limit` when the run reached it without paying off, or a result above.
int32_t cmbs__calcflows_limited(mb *block, int32_t nper, int32_t limit);
