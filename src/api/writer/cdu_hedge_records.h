// The hedge records of an update file: each hedge's termination date and, per leg, the
// shortfall and the reported paid amount as of the update month, which the update reader sets
// back on the hedge, the leg and the leg's tranche.
#pragma once

#include "api/writer/cdu_write_state.h"

// The first hedge feature that this writer cannot write yet, or NULL: hedge balances (the
// STARTING balance records).
const char *cm_wcdu_hedges_unsupported(const cmo *deal);

// Writes " HEDGE "h" TERMINATION_DATE d" for each hedge with a termination date and
// " HEDGE "h" LEG "l" SHORTFALL x" for each leg with a shortfall, then "!"; then, behind the
// 3.3a gate, " HEDGE "h" LEG "l" REPORTED_PAID_AMT x" for each leg whose tranche has a reported
// paid amount, and "!".
void ocmo_write_cdu_hedge_info(cdu_write_state &w);
