// The average-life accumulator of the loan calculator: period by period it gathers four
// time-weighted sums of a block's flows, and on closing turns each into an average life.
#pragma once

#include <cstdint>

#include "deal/runstate/memory_blocks.h"

// The four pairs of the accumulator: 0 principal as the balance decline, 1 the principal vector,
// 2 the positive part of interest, 3 its negative part. On closing `tw` holds the lives.
struct cmbs_wal_accum {
  double tw[4] = {}; // time-weighted sums; average lives after closing
  double w[4] = {};  // sums of the amounts
};

// Accumulating (`accumulate` set): adds period j of the block (j = `last` is the last period,
// whose remaining balance above 0 counts as paid then) at time t in periods. Pair 0 always; with
// `detail` also pairs 1 to 3, the interest net of the prepayment penalty when the block has that
// vector. A negative amount counts as 0 unless `allow_negative`; amounts below 1e-9 in size add
// nothing. Returns 0.0.
// Closing (`accumulate` 0): each pair whose weighted sum is above 0 and not 9999999.0 becomes
// weighted sum / (payments per year x sum), or 0 when that divisor is within 1e-9 of 0; other
// pairs keep their sum. Returns the life of pair 0.
double cmbs_wal_accum_calc(const mb *block, int32_t accumulate, int32_t allow_negative,
                           int32_t detail, int32_t j, int32_t last, double t, cmbs_wal_accum *acc);

// The average lives of a block from period `from` on: a ready block is first run for its
// remaining term (a failed run gives 9999999.0, a pay-off in period 1 gives 0); then periods
// from + 1 to the remaining term are accumulated at times counted from `from`, plus the payment
// delay in whole periods (one period less with `detail`). Sets `mb_wal_prin` and `mb_wal_int`
// and returns the life of the balance decline, in years for monthly loans.
double cmbs_wal_for_per(mb *block, int32_t allow_negative, int32_t detail, int32_t from);
// The average lives from the first period.
double cmbs__wal(mb *block, int32_t allow_negative, int32_t detail);
