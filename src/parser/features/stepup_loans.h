// STEPUP loans: a loan whose rate rises by a fixed schedule of steps instead of following an
// index. The next step due becomes the loan's ARM stage record: no index, one reset at the
// step's month, and periodic cap and floor both the step's increment, so that the cash-flow
// side treats the loan as an ARM whose only reset is the step. The whole schedule stays on the
// record (arm_nsteps and the step vectors).
#pragma once

#include "deal/items/pools.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_STEPUP_GROSS_FORMULA[]; // "STEPUP loans can't have gross rate formulas"

// Reads the steps at the cursor (after the keyword) into the loan's step-up ARM record
// (`section_flag` as for cm_malloc_pi_armp) and sets the record from the first step not before
// the loan's age (an unset age becomes 0). When every step lies in the past the loan is no
// longer an ARM and loses its ARM chain, unless the deal was opened with closing-schedule case
// 2, which takes the last step. A loan with a gross-rate formula is refused (fatal).
void cm_pars_loan_stepup(cmop deal, pool *pip, int section_flag);
