// Cash collateral (pool category CASH): its whole balance is paid out in collateral period 1 by
// the two fractions of its servicing record (CASH_SUBACCOUNT_FRAC: interest, principal), with a
// month's interest at its rate.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct mb;
struct pool;

extern const char CMO_MSG_CASH_NO_FRACTIONS[]; // "For deal %.200s CASH pool %.200s has no ..."

// Results of cm_cash_calcflow_one_per.
enum : int32_t {
  CMO_CASH_COMPUTED = 0,
  CMO_CASH_NOTHING = 2, // nothing to compute (no balance)
};

// Computes `period` of the cash pool into the block: principal = balance x principal fraction,
// interest = balance x rate / 1200 + balance x interest fraction, balance 0. A pool without its
// servicing record or fractions raises CMO_MSG_CASH_NO_FRACTIONS and computes nothing.
int32_t cm_cash_calcflow_one_per(cmop deal, pool *pip, mb *block, int32_t period);
// Computes the cash pool's only period, 1; returns 1, the number of periods.
int32_t cm_cash_calcflows(cmop deal, pool *pip, mb *block);
