// Loan-status buckets: how many loans stand in a delinquency or loss status, for how many
// months, with which balances. A table is CMO_LOANSTAT_NBANDS buckets in a zero-filled block,
// one per status; a collateral group keeps one table per month back (GRP_LOANSTAT), slot 0 the
// current month, and a loan one record (LOANSTAT) with its loss amount.
#pragma once

#include <cstdint>

#include "deal/runstate/groups.h"

// Month slots of a group's loan-status tables: CURRENT, then 1MON to 12MON back.
constexpr int32_t CMO_GROUP_LSTAT_MONTHS = 13;

// The bucket record cmo_loanstat_bucket is the run-state loan-status entry (deal/runstate/groups.h).

// The loan-attribute factor that means no actual-balance factor was given.
constexpr double CMO_LSTAT_NO_FACTOR = 8888888.0;

// A loan's LOANSTAT record: one bucket per status, and the loss amount.
struct pool_loanstat {
  cmo_loanstat_bucket rows[CMO_LOANSTAT_NBANDS];
  double loss_amount;
};
