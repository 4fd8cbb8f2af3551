/*
 * Copies, frees and fills a pool's bond record, which comes from the deal's context and owns a
 * bond block from the C heap.
 */
#include "deal/items/pool_bond.h"

#include "deal/items/pibond_vects.h"
#include "deal/items/pools.h"
#include "deal/record/deal_alloc.h"

#include "api/ocmo_pibond.h"

pi_bond *cm_copy_pi_bond(cmop deal, const pi_bond *src) {
  if (!src) return nullptr;
  pi_bond *copy = cmo_alloc_record<pi_bond>(deal);
  if (!copy) return nullptr;
  *copy = *src;
  // The field copy left both records pointing at one block, which would then be freed twice.
  copy->pib = cm_copy_pibond(src->pib);
  return copy;
}

void cm_free_pi_bond(cmop deal, pi_bond *&slot) {
  if (!slot) return;
  cm_free_pibond(slot->pib);
  cmo_release(deal, slot);
}

void cm_take_pibond(cmop deal, pool *pip, pibond *&from) {
  if (!from) return;
  if (!pip->pi_bondp) pip->pi_bondp = cmo_alloc_record<pi_bond>(deal);
  if (!pip->pi_bondp) return;
  cm_free_pibond(pip->pi_bondp->pib);
  pip->pi_bondp->pib = from;
  pip->pi_bondp->bd_coupons_per_year = from->pib_freq;
  from = nullptr;
}
