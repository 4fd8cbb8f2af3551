// The period start of a student loan's status transfers: the end of the run once the term has
// passed, the payment per unit of bucket payment, and each cohort's share of the loan in the
// period (from the scenario, REPAY taking what is left) with the prepayments and defaults its
// status allows.
#pragma once

#include <cstdint>

#include "collateral/studentloans/stl_work_state.h"

struct mb_work;
struct pool;

// The transfer start of loan period `period`: sets the cohorts' shares, memory blocks and
// prepayment and default flags, and the engine's prepayment-off and default-off fractions.
void cm_stl_tsf_start(cmop deal, pool *pip, mb_work *workp, pistl &stl, wstl &w, int32_t period);

// The share of a scenario vector at `period` (its last entry for later periods; 0 without
// entries), negative values taken as 0.
double cm_stl_scenario_share(int32_t n, const double *v, int32_t period);
