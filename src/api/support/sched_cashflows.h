// The scheduled cash flows of one pool that the caller's time-series prepayment callback may
// ask for (ocmo_eval_sched_cashflows): the pool's block run through the loan calculator with
// prepayments, defaults and delinquencies switched off, optionally recording the pool's
// yield-maintenance amounts per unit of prepaid principal into a result buffer.
#pragma once

#include <cstdint>

#include "deal/items/pools.h"
#include "deal/record/deal.h"

extern const char CMOI_MSG_SCHED_SWITCHABLE[]; // " ocmo_eval_sched_cashflows() is incompatible ..."

// Entries of a yield-maintenance result buffer made here, and of the deal's shared one.
constexpr int32_t CMOI_YM_BUFFER_LEN = 1237;

// Runs the pool held by the deal's pool block (the calling thread's) for min(`n_periods`, the
// deal's vectors + 1) periods, all of them when `n_periods` is 0 or beyond, from its bond-value
// term when bond values are in use, else from its remaining term. With `ym` the block records
// the yield-maintenance amounts into the record's own buffer (made or cleared), or with `shared`
// into the deal's shared buffer, which the record then points at. The assumptions, the deal's
// prepayment-penalty mode and the block's switches are put back on every way out. A deal
// marked switchable for bond-value use is refused.
void cmoi_eval_sched_cashflows(cmop deal, pool *pip, int32_t n_periods, ymp *ym, int shared);
