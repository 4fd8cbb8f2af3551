// CDX collateral transaction files: buys, sells and changes of an opened deal's pools, read
// from a file and applied one by one, each leaving an entry on the deal's transaction stack so
// that it can be undone, newest first.
//
// A CDX file holds one transaction a record, comment records beginning with "!" between them:
//
//   TRANS BUY DATE 20250115 AMOUNT 250000 PRICE 101.5 LOAN_ID NEW1 REF T-1
//   M NEW1 ...                 (a BUY is followed by the bought loan's collateral line)
//   TRANS SELL DATE 20250115 AMOUNT 100000 PRICE 99.25 LOAN_ID L1 REF T-2
//   TRANS CHANGE DATE 20250115 AMOUNT 40000 PRICE 100 LOAN_ID L2 REF T-3
//
// The six fields are mandatory, each once, in any order. AMOUNT is face: the face bought, the
// face sold, or the face the loan changes to. PRICE is in percent of face; the price of a
// transaction is paid from, or received into, the CASH pool of the loan's collateral group.
#pragma once

#include <cstdint>

#include "deal/items/pools.h"
#include "deal/items/transactions.h"
#include "deal/record/deal.h"

// Return codes of cmo_pars_cdx.
enum : int32_t {
  CMO_CDX_APPLIED = 0,
  CMO_CDX_NOTHING = 1, // neither a file name nor a text: the set is dropped quietly
  CMO_CDX_FAILED = 2,  // a message is left in the error record; nothing of the file stays applied
};

// Reads the CDX file `name` and applies its transactions. The loans that SELL and CHANGE name
// are looked up among the `npools` pools of `pools` (a NULL-terminated vector), or in the
// deal's pool list when `pools` is NULL; a bought loan joins the end of the deal's pool list and
// a loan sold to nothing leaves it. The set record gets the stack positions of the file's first
// and last transaction. A file that cannot be read, lacks a mandatory field or holds a
// transaction that does not fit the deal's collateral undoes what it applied and returns
// CMO_CDX_FAILED with the reason in the error record; an in-memory text is not read.
int32_t cmo_pars_cdx(cmop deal, const char *name, const char *text, int32_t npools, pool **pools,
                     cmo_transact_set *set);

// Undoes the deal's newest applied transaction: a bought loan leaves the pool list and is freed,
// a loan sold to nothing goes back to its place, balances and cash are put back as they were.
void cm_remove_last_transact(cmop deal);
