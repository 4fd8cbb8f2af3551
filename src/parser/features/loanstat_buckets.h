// The reader of one loan-status bucket, a row of a LOANSTAT or GRP_LOANSTAT table.
#pragma once

#include <cstdint>

#include "deal/items/loanstat_buckets.h"
#include "deal/record/deal.h"

// The deal variable that lets a row give both of its balances as one formula testing it.
extern const char CMO_ACTLOANSTAT_VARNAME[]; // "#DEAL_WITH_ACTLOANSTAT"

// The row width of a table: "[" n "]" at the cursor, else 6.
int32_t cm_pars_loanstat_width(cmop deal);

// Reads one row of width n (6 by default) at the cursor into the bucket: count, months, balance,
// amount, number, rate, then, when n > 6, the actual balance and fields 8 to n (read, dropped).
// A record without data left, or the word NA, gives a zero bucket. Where the deal defines
// "#DEAL_WITH_ACTLOANSTAT", a parenthesised balance of a row of width 6 or less is a formula
// evaluated with that variable at 0 into the balance and at 1 into the actual balance;
// otherwise the actual balance is the balance.
void cm_read_loanstat_fields(cmop deal, cmo_loanstat_bucket *bucket, int32_t n);

struct pool;

extern const char *const loanstat_namelist[]; // the 14 status words by row, NULL-terminated
extern const char CMO_MSG_LOANSTAT_MIXED[];   // "LOANTSTAT 90P/180P can't be mixed with 90/180"
extern const char CMO_MSG_LOANSTAT_KEY[];     // "LOANSTAT key??"

// Fills a bucket for the loan itself: one loan of the given months, its balance the original
// balance (0 when unset) times the factor (1.0 when unset), its actual balance the loan-attribute
// record's factor times the original balance when it has one, else the balance.
void cm_set_loanstat_fields(pool *pip, cmo_loanstat_bucket *bucket, int32_t months);

// The LOANSTAT keyword of a collateral line: a TABLE of rows, "90P"/"180P" months, one status
// word of the loan with its data, or "120", "FRAUD", "SPECIAL_HAZARD", "CURRENT"; then an
// optional LOSS_AMOUNT. The pool's record is replaced; a loan left current without a loss amount
// keeps none.
void cm_pars_loanstat(cmop deal, pool *pip);
