// The reader of one loan-status bucket, a row of a LOANSTAT or GRP_LOANSTAT table.
#pragma once

#include <cstdint>

#include "deal/items/loanstat_buckets.h"
#include "deal/record/deal.h"

// The deal variable that lets a row give both of its balances as one formula testing it.
extern const char CMO_ACTLOANSTAT_VARNAME[]; // "#DEAL_WITH_ACTLOANSTAT"

// Reads one row of width n (6 by default) at the cursor into the bucket: count, months, balance,
// amount, number, rate, then, when n > 6, the actual balance and fields 8 to n (read, dropped).
// A record without data left, or the word NA, gives a zero bucket. Where the deal defines
// "#DEAL_WITH_ACTLOANSTAT", a parenthesised balance of a row of width 6 or less is a formula
// evaluated with that variable at 0 into the balance and at 1 into the actual balance;
// otherwise the actual balance is the balance.
void cm_read_loanstat_fields(cmop deal, cmo_loanstat_bucket *bucket, int32_t n);
