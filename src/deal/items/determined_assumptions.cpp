// The deal's own loss assumptions.
#include "deal/items/determined_assumptions.h"

#include "deal/record/deal_alloc.h"

// Keeps one record per kind on a linked list. The search walks link slots, so a failed search
// stops at the empty slot where the new record is attached.
cmoddap *cm_get_cmoddap(cmop deal, int32_t kind, int create) {
  cmoddap **tail = &deal->run.cmoddap_list;
  for (; *tail; tail = &(*tail)->next)
    if ((*tail)->kind == kind) return *tail;
  if (!create) return nullptr;
  cmoddap *r = cmo_alloc_record<cmoddap>(deal);
  if (!r) return nullptr;
  r->kind = kind;
  *tail = r;
  return r;
}

void cm_free_cmoddap_list(cmop deal) {
  cmoddap *r = deal->run.cmoddap_list;
  deal->run.cmoddap_list = nullptr;
  while (r) {
    // The link must be read before its record is released.
    cmoddap *next = r->next;
    cmo_free_record(deal, r);
    r = next;
  }
}
