// Taking a payment out of the running rule's FROM sources: the amount is drawn down source by
// source (NOWHERE first, then blocks, bond value, accrual, spread and a cash account, or the
// cash on the cash basis), each lowering the period's amounts and the objects behind it.
#pragma once

#include <cstdint>

#include "deal/items/blocks.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_SWAP_NEEDS_FROM[];     // "Swap deal needs explicit FROM or SUBJECT rules"
extern const char CMO_MSG_EXCHANGE_NEEDS_SUBJ[]; // "Payrule for EXCHANGE tranches need SUBJECT rules"
extern const char CMO_MSG_FROMBLK_KEY[];         // "DEDUCT_FROM_CLASS: fromblk key"
extern const char CMO_MSG_DEDUCT_BAD_SUBACCOUNT[]; // "DEDUCT_FROM_SOURCE: bad from:subaccount"
extern const char CMO_MSG_BAD_FROM_CLASS_LIST[]; // "DEDUCT_FROM_SOURCE: bad from_class_list"
extern const char CMO_MSG_BAD_FROM_NSIS_LIST[];  // "DEDUCT_FROM_SOURCE: bad from_nsis_list"

// What a deduction pays for.
enum : int32_t {
  CMO_DEDUCT_INTEREST = 0,
  CMO_DEDUCT_PRINCIPAL = 1,
  CMO_DEDUCT_CLASS_UNCHARGED = 2,
  CMO_DEDUCT_NEGAM = 3,
  CMO_DEDUCT_RETURN_ACCRUAL = 4,
  CMO_DEDUCT_PRINCSHORT = 5,
  CMO_DEDUCT_OTHER = 6,
};

// Takes `paid` (scaled by the payout fraction under PAYOUT_PCT) out of the sources for `block`
// (NULL: none) and returns what they gave; `asked` is what the pay action wanted (traces).
double deduct_from_source(cmop deal, blkp block, double asked, double paid, int32_t kind,
                          int32_t cleanup);
