// The balance checks and the collateral section of an update file: how far each reported
// tranche's balance from its blocks differs from the balance its reported factor implies (the
// tranche variance check), the collateral section with one record per pool, the collateral
// balances overall and per group, and the balance summary that precedes the footer.
#pragma once

#include "api/writer/cdu_write_state.h"

// The tranche variance check: sets w.variance, w.max_pct and w.max_pct_trno.
void cm_wcdu_tranche_variance(cdu_write_state &w);

// Writes the collateral section, its balance lines and the summary of the three balances.
void cm_wcdu_collateral_section(cdu_write_state &w);
