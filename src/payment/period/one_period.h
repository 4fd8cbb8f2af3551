// One month of a run paid month by month: the run flags the month step keeps and the step
// itself, which pays the deal's current period through the same one-period step as the full run
// (period_steps.h) and moves the deal clock, and the clocks of the deals of its tree, on.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// The run flags (`pmt2pmt_run_flags`), reset at month 1.
enum : uint8_t {
  CMO_PMT2PMT_COLLAT_ONLY = 1,     // set with CMO_PMT2PMT_WATERFALL_ENDED unless keep paying
  CMO_PMT2PMT_KEEP_PAYING = 2,     // the periods are still worked through after the waterfall
  CMO_PMT2PMT_WATERFALL_ENDED = 4, // the waterfall has ended; the run goes on for the collateral
};

// Clears the run flags; the collateral-only state they put on the period loop goes with them, so
// that no later run inherits it.
void cm_clear_pmt2pmt_run_flags(cmop deal);

// The waterfall has ended: the run goes on for the collateral alone, the period step skipping
// the payments, unless the run keeps paying.
void cm_end_pmt2pmt_waterfall(cmop deal);

// "Flag ocmo_use_reremic_prev_cf_run_results set incorrectly for deal %.200s. Cashflows should
// run at least once before setting this flag"
extern const char CMO_MSG_PMT2PMT_REUSE_NOT_RUN[];

// Pays month `month` of the run (period month + pmt2pmt_month_offset). A month whose period is
// already behind the clock pays nothing. Returns 1 when the run has reached its end with this
// month, else 0.
int32_t cmo_ipay_1_period(cmop deal, int32_t month);
