// The library's own callbacks of payment-by-payment mode: the wrapper of a caller's prepayment
// callback and the index callback used when the caller gives none.
#pragma once

#include <cstdint>

#include "api/ocmo.h"
#include "deal/record/deal.h"

// Calls the caller's prepayment callback that the top deal keeps (0.0 when none) with the same
// arguments, then makes the top deal's private assumption copy again for the deal, so that what
// the callback changed on the handle reaches the next pool.
double ocmo_wrap_pmt2pmt_prepay_fcn(OCMO *handle, void *pool, int32_t ith, int32_t period,
                                    int32_t month, int32_t zero);

// The index's current value, or its default value when the current one is 0.0 or below
// -1000.0; sets the flag word of the handle's forecast record to 1 (the library's own value).
double fake_pmt_to_pmt_index_fcn(OCMO *handle, int32_t index, int32_t zero);

// The prepayment function of a full run converted to payment by payment: the run's speeds one
// pool period at a time, as a monthly rate. With a speed callback on the handle its first call
// for a pool runs the callback and saves the pool's own assumptions; later periods put them
// back for the pool's month. Its address is the identity other code compares against to know
// that a converted run is in progress.
double ocmo_cf_conv2pmt_prepay_fcn(OCMO *handle, void *pool, int32_t arg, int32_t period,
                                   int32_t month, int32_t zero);

// True when the deal's payment-by-payment prepayment function is the converted run's.
bool cm_is_conv2pmt_run(cmop deal);
