// Reverse-mortgage records (see deal/items/reverse_mortgage.h).
#include "deal/items/reverse_mortgage.h"

#include "deal/items/loan_strat.h"
#include "deal/items/pool_side_records.h"
#include "deal/record/deal_alloc.h"

const char *const cm_rml_type_list[] = {"???", "HECM", "PVT", nullptr};

pirml_terms *cm_malloc_pirmlp(cmop deal, pool *pip, int initial) {
  cmpiserv *serv = cm_get_piserv(deal, pip);
  if (!serv) return nullptr;
  if (!serv->cmpiserv_pirmlp) {
    pirml *r = cmo_alloc_record<pirml>(deal);
    if (!r) return nullptr;
    // These three fields need markers because the zero of a fresh record would read as a real rate
    // or amount.
    r->pirml_growth_rate = CMO_RML_NO_GROWTH;
    r->pirml_principal_limit = CMO_RML_UNSET;
    r->pirml_available_loc = CMO_RML_UNSET;
    serv->cmpiserv_pirmlp = r;
  }
  pirml *r = serv->cmpiserv_pirmlp;
  if (!initial) return r;
  // Asking for the initial terms creates the main record first. The new initial record does not
  // get the unset markers.
  if (!r->pirml_initp) r->pirml_initp = cmo_alloc_record<pirml_terms>(deal);
  return r->pirml_initp;
}

void cm_free_pirml(cmop deal, pirml *&slot) {
  if (!slot) return;
  // The owned parts go first, since their pointers are lost with the record.
  cmo_release(deal, slot->pirml_initp);
  cm_free_loan_strat(deal, slot->pirml_strat);
  cmo_free_record(deal, slot);
}
