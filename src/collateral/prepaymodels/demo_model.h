// The built-in demonstration prepayment model (model type 51): a pool's loan type, its base case
// (the rate spread of its mortgage-rate proxy) and its prepayment function, which fills the
// pool's monthly prepayment rates from the seven-year Treasury path (index 7, CMT_7YR) through a
// refinancing S-curve, a seasoning ramp and a seasonal factor, scaled by the caller's own speeds.
#pragma once

#include <cstdint>

#include "deal/items/pools.h"

// Loan type 0 for a pool without ARM steps; else 1 when its first step is convertible, else 2.
// The loan class is 0.
void wrap_demo_pip_to_loan_type(OCMO *h, pool *p, int32_t *loan_type, int32_t *loan_class);

// Stores the pool's spread in its model loan record: 1.1 for a fixed-rate pool, else the
// margin of the ARM step in effect at the pool's current age plus its servicing fee.
void wrap_demo_loan_base_case(OCMO *h, const char *deal_name, pool *p, int32_t position,
                              int32_t, int32_t);

// Fills speed[1] to speed[N], N the smaller of `count` and the pool's remaining term, with the
// pool's monthly prepayment rates in percent (SMM); `month` is the calendar month of the pool's
// first projected period.
void wrap_demo_prepay_fcn(OCMO *h, void *pool_record, int32_t, int32_t month, int32_t count,
                          double *speed);

// The half of pi the seasonal factor takes (3.1415 / 2, not the exact value).
constexpr double CMO_DEMO_HALF_PI = 3.1415 / 2;
