// The periodic rate implied by a pool's original balance, original term and current payment.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// What the rate solver evaluates: the level payment of the original balance over the original
// term (integer power) at a trial rate.
struct cm_pool_rate_ctx {
  cmop deal;
  double origbal;
  int32_t origterm;
};
double cm_calc_pool_rate_evalfcn(void *ctx, double rate);

// The periodic rate at which `payment` retires `origbal` in `origterm` level payments, solved in
// the bracket from the simple-interest rate to twice it. Errors (fatal): "CM_CALC_POOL_RATE: bad
// origbal" below 0.01, "CM_CALC_POOL_RATE: bad origterm" below 1, "CM_CALC_POOL_RATE: bad curpmt"
// when the payments do not cover the balance. Returns the solver's no-solution value
// MBS_NEWTON_FAIL when there is none, and also when an error was taken by a trap.
double cm_calc_pool_rate(cmop deal, double origbal, int32_t origterm, double payment);
