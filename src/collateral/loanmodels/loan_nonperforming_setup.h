// The set-up of a non-performing loan (NON_PERFORMING on its collateral line) for a run.
#pragma once

#include "collateral/loanmodels/loan_steps.h"

// The loan's non-performing mode for the run (w_non_performing) and its accumulator of withheld
// interest (w_nonperf_rate): a performing loan gets 0 and 0; a marked loan starts cured when
// the scenario cures non-performing loans (CURE_NON_PERFORMING 1 cured, 2 cured under the second
// treatment), else non-performing with the interest its line says it has deferred already.
void cm_loan_cb_nonperf_init(loan_call &c);
