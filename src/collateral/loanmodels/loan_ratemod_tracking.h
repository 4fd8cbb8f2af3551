// Whether a loan's run tracks its rate modifications.
#pragma once

#include "collateral/loanmodels/loan_steps.h"

// Arms the tracking (w_optimal) when the deal reads unmodified values (a LOAN_UNMODIFIED or
// COLL_UNMODIFIED symbol, or a USE_UNMODIFIED_... setting) and the loan's block keeps optimal
// interest, for a loan whose coupon can differ from its unmodified one: its forbearance is a
// non-principal balance, it carries its pre-modification terms (UNMODIFIED), or the scenario
// modifies rates of a loan that is neither a swap nor a student loan. While armed, a coupon at
// or below 0 keeps the fraction of the coupon the modifications took off (w_floor_mrate). The
// set-up never disarms it: the calculator's work set-up clears it for each run.
void cm_loan_cb_track_ratemod(loan_call &c);
