// Spreading a bond's flows, paid on its own coupon dates, onto a pool's monthly vectors.
#pragma once

#include <cstdint>

// Places flow j of `n_flows` (paid on serial day `pay_dates[j]`) into the month of the pool's
// vectors that holds it: index k is the k-th month after `settle` (yyyymmdd); index 0 holds no
// flow. Each of the four source vectors goes into the target of the same position; a pair with
// a null source or target is skipped. The targets hold `capacity` entries and are cleared first.
// Twelve or more payments a year put flow j at index j + 1. Returns the last index filled, or 0
// (targets cleared) when nothing fits: no flows or dates, fewer than one payment a year, a
// capacity not above the number of flows, flows ending before settlement, or more months than
// the capacity holds.
int32_t timewt_4vects_to_monthly_4vects(int32_t freq, int32_t settle, int32_t n_flows,
                                        const int32_t *pay_dates, const double *src0,
                                        const double *src1, const double *src2,
                                        const double *src3, int32_t capacity, double *dst0,
                                        double *dst1, double *dst2, double *dst3);
