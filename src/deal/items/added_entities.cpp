// The records of items added after parsing (see deal/items/added_entities.h).
#include "deal/items/added_entities.h"

#include "deal/items/payrules.h"
#include "deal/record/deal_alloc.h"

// Releases the added-item records front to back and finds one by its entity. The successor is read
// before its record is freed, and the head is cleared last.
void cm_free_cmo_addlx_list(cmop deal) {
  cmo_addlx *x = deal->items.cmo_addlx_list;
  while (x) {
    cmo_addlx *next = x->addlx_next;
    cm_free_paysect(deal, &x->addlx_rules);
    cmo_free_record(deal, x);
    x = next;
  }
  deal->items.cmo_addlx_list = nullptr;
}

// Compares addresses, not names or numbers.
cmo_addlx *cm_find_cmo_addlx(cmop deal, const void *entity) {
  for (cmo_addlx *x = deal->items.cmo_addlx_list; x; x = x->addlx_next)
    if (x->addlx_entity == entity) return x;
  return nullptr;
}
