// The driver stages whose work the engine already has: the threaded-parse entry and exit, the
// first sizing of the deal's vectors, and the refusal of a deal without pools.
#pragma once

#include "deal/record/deal.h"

extern const char CMO_MSG_NO_POOLS[]; // "No collateral (pools) information."

// THREAD_DEAL_INIT and THREAD_DEAL_FINI: start and end a threaded parse run (nothing without
// parse threads). A threaded parse is not supported yet: the init ends the run it started and
// raises "Threaded parse of deal <name> is not supported yet".
void cm_drive_thread_deal_init(cmop deal);
void cm_drive_thread_deal_fini(cmop deal);
// IMALLOC_VECTS: the deal's vectors and memory blocks, once after the header records; then the
// deal clock when DEAL_CLOCK_INFO gave its first pay date (parser/driver/deal_clock_stage.h).
void cm_drive_imalloc_vects(cmop deal);
// CHECK_POOLS: a deal without pool lines is refused ("No collateral (pools) information.").
void cm_drive_check_pools(cmop deal);
