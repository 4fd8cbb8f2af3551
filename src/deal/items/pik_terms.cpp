// The payment-in-kind record of a collateral line (see deal/items/pik_terms.h).
#include "deal/items/pik_terms.h"

#include "deal/record/deal_alloc.h"

cmo_pik *cm_pool_pik(const cmpiserv *s) {
  return s ? static_cast<cmo_pik *>(s->cmpiserv_pikp) : nullptr;
}

cmo_pik *cm_make_pik(cmop deal, cmpiserv *s) {
  if (!s->cmpiserv_pikp) s->cmpiserv_pikp = cmo_alloc_record<cmo_pik>(deal);
  return cm_pool_pik(s);
}

// The rate formula is reached through the record, so it is released first. The cleared slot lets
// cm_make_pik start a new record later.
void cm_free_pik(cmop deal, cmpiserv *s) {
  cmo_pik *p = cm_pool_pik(s);
  if (p) free_expr_slot(p->pik_rate_expr);
  cmo_free_record(deal, p);
  s->cmpiserv_pikp = nullptr;
}
