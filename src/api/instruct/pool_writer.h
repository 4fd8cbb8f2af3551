// The pools of a deal described through the INSTRUCT collateral callback, one collateral line
// per call, for the deal body's collateral section and for the INSTRUCT update files.
#pragma once

#include <string>

#include "api/ocmo_instruct.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_INSTRUCT_POOLS_NULL[]; // "Parsing collateral in memory for deal %.200s. INSTRUCT_POOL_INFO = NULL "

extern const char CMO_MSG_INSTRUCT_POOL_TEXT_LONG[]; // a name, type or ZIP code longer than its field

// Writes the next pool of the callback's chain as the merge text (one collateral line, written
// by the update-file writer's pool line) and returns 0; 1 when none is left (the chain is then
// released). The first call asks the callback for the month of the deal's latest update.
int cm_wrmem_one_pool(cmop deal, std::string &merge);
