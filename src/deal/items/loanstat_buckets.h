// Loan-status buckets: how many loans stand in a delinquency or loss status, for how many
// months, with which balances. A table is CMO_LOANSTAT_NBANDS buckets in a zero-filled block;
// a collateral group keeps one table per month back (GRP_LOANSTAT), slot 0 the current month.
#pragma once

#include <cstdint>

#include "deal/runstate/groups.h"

// Month slots of a group's loan-status tables: CURRENT, then 1MON to 12MON back.
constexpr int32_t CMO_GROUP_LSTAT_MONTHS = 13;

struct cmo_loanstat_bucket {
  int32_t count;         // number of loans
  int32_t months;        // months in the status
  double balance;        // balance in the status
  double amount;         // the row's second amount
  int32_t number;        // the row's integer field
  float rate;            // the row's rate field
  double actual_balance; // balance when the deal runs with actual loan status
};
