// The neutral assumptions of the first-period run a deal needs at its open: no prepayments, no
// defaults, coupons left as they are.
#pragma once

#include <cstdint>

#include "api/ocmo.h"
#include "deal/record/deal.h"

// The prepayment callback of the first-period run: no defaults (the handle's loss type becomes
// 0) and no prepayment.
double fake_pmt_to_pmt_prepay_fcn(OCMO *handle, void *pool, int32_t ith, int32_t period,
                                  int32_t month, int32_t zero);

// With `restore` 0 installs the run's rate modification in `a` (every loan, method 0, rate basis
// 1, one rate of -998.0 that leaves coupons as they are); otherwise releases its vector and
// marks the modification unset.
void cm_cfassum_for_run_first_period_cfs(cmop deal, cfassum *a, int32_t restore);
