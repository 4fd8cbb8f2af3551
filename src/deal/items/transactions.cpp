// Release of the collateral transaction sets and of the stack of applied transactions.
#include "deal/items/transactions.h"

#include "deal/items/pool_record.h"
#include "deal/record/deal_alloc.h"

// Tears down the deal's transaction state: the set slots from 1 up to the processed count, then
// the stack popped newest first, and last the table, which has to outlive the loop over its slots.
void cm_free_transact_set(cmop deal, cmo_transact_set *&set) { cmo_free_record(deal, set); }

void cm_free_last_transact(cmop deal) {
  cmo_transact_fields &t = deal->transact;
  cmo_transact *entry = t.top;
  if (!entry) return;
  t.top = entry->below;
  --t.ntransacts;
  // Without the flag the pool still belongs to the pool list and has to outlive this entry.
  if (entry->owns_pool) cm_free_pip(deal, entry->pip);
  cmo_release(deal, entry->saved);
  cmo_free_record(deal, entry);
}

void cm_free_collat_transact_sets(cmop deal) {
  cmo_transact_fields &t = deal->transact;
  if (t.sets)
    for (int32_t n = 1; n <= t.nsets && n <= CMO_MAX_TRANSACT_SETS; ++n)
      cm_free_transact_set(deal, t.sets[n]);
  while (t.top) cm_free_last_transact(deal);
  cmo_release(deal, t.sets);
}
