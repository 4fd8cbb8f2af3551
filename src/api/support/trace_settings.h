// The trace settings of a deal (cmo_dbginfop): set from the host's five integers and handed down
// to the child deals.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

extern const char CMO_MSG_NULL_DBGINFOP[];

// Copies the deal's trace settings to every child deal of its tree, each once: the enabled
// switch unless `keep_enabled` is set, then always the output hook, the expression-entry, cash
// detail and suppressed switches, the trace window (periods, dates, second window end, schedule
// window end) and the collateral detail, rule display, define-variable detail, trace I/O and
// rule steps switches. A child without trace settings: "Internal error CMO_TALK_A_LOT: Null
// cmo_dbginfop" (fatal).
void cmo_propagate_talk_a_lot(cmop deal, int32_t keep_enabled);
