// The repayment periods a student loan's run starts from: the repay period (from NMON_TO_REPAY
// or, for a loan not yet repaying, its first scheduled REPAY entry), the payments made before
// the run, and the last interest-only period after repayment starts, which the months of
// interrupted repayment push back.
#pragma once

#include <cstdint>

#include "collateral/studentloans/stl_work_state.h"

// The last interest-only period of a loan repaying from `repay_per` with `io_nmon` months of
// interest-only payment: repay_per itself without such months, else repay_per + io_nmon - 1
// plus the months of interrupted repayment in [0, that period).
int32_t cm_stl_io_end_per(cmop deal, const pistl &stl, int32_t repay_per, int32_t io_nmon);

// Sets wstl_repay_per, wstl_npay_before and wstl_io_end_per of the run (before the period
// shift): repay period NMON_TO_REPAY, or the period of the first REPAY entry of the schedule
// for a loan whose STATUS is not REPAY; payments before the run PAYMENTS_MADE, plus a negative
// repay period (months since repayment began), never below 0.
void cm_stl_init_repay_pers(cmop deal, const pistl &stl, wstl &w, int32_t io_nmon);
