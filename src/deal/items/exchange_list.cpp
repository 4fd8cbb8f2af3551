// The deal's list of exchange records (see deal/items/exchange_list.h).
#include "deal/items/exchange_list.h"

#include "deal/record/deal_alloc.h"

// Appends at the tail and releases from the head. The record is allocated before the list is
// touched, so a failed allocation leaves the list as it was.
cmo_exchange *cm_append_exchange(cmop deal) {
  cmo_exchange *x = cmo_alloc_record<cmo_exchange>(deal);
  if (!x) return nullptr;
  cmo_exchange **tail = &deal->pseudo.cmo_exchange_list;
  while (*tail) tail = &(*tail)->xd_next;
  *tail = x;
  return x;
}

void cm_free_exchange_list(cmop deal) {
  while (cmo_exchange *x = deal->pseudo.cmo_exchange_list) {
    deal->pseudo.cmo_exchange_list = x->xd_next;
    cmo_free_record(deal, x);
  }
}
