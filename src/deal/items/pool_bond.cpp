#include "deal/items/pool_bond.h"

#include "deal/items/pools.h"
#include "deal/record/deal_alloc.h"

#include "api/ocmo_pibond.h"

pi_bond *cm_copy_pi_bond(cmop deal, const pi_bond *src) {
  if (!src) return nullptr;
  pi_bond *copy = cmo_alloc_record<pi_bond>(deal);
  if (!copy) return nullptr;
  *copy = *src;
  copy->pib = nullptr;
  if (src->pib) {
    copy->pib = cmo_alloc_record<pibond>(deal);
    if (copy->pib) *copy->pib = *src->pib;
  }
  return copy;
}

void cm_free_pi_bond(cmop deal, pi_bond *&slot) {
  if (!slot) return;
  cmo_release(deal, slot->pib);
  cmo_release(deal, slot);
}
