// ORIGBAL_REDUCED_TO schedules written by hand for tests: each entry appended to a block's list
// with its ratio to the block's declared original balance.
#pragma once

#include "deal/record/deal_alloc.h"
#include "deal/record/deal.h"

inline pbbrp append_pbbr_entry(cmop deal, block &b, int32_t date, double balance,
                               int32_t effect_date = 0) {
  pbbrp e = cmo_alloc_record<pbbr>(deal);
  e->pbbr_date = date;
  e->pbbr_effect_date = effect_date;
  e->pbbr_balance = balance;
  e->pbbr_ratio = balance / b.blk_origbal;
  pbbrp *slot = &b.blk_pbbr_list;
  while (*slot) slot = &(*slot)->pbbr_next;
  *slot = e;
  return e;
}
