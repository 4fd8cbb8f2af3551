// The step-up schedule of a loan: the months at which its rate steps up, by how much, and
// optionally its servicing fee. The STEPUP reader fills it; the records that hold one (the
// student-loan record's repayment schedule) release it with their owner.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Steps 0 to su_nsteps - 1; the months count from the loan's issue and increase strictly. The
// servicing increments are present only when some step gave a non-zero one. The vectors are
// the record's (allocated through the deal's context).
struct pi_stepup_info {
  int32_t su_nsteps;
  int32_t *su_months;
  double *su_rates;
  double *su_servs;
};

// Releases the record's vectors and empties it.
void cm_free_stepup_info(cmop deal, pi_stepup_info *info);
