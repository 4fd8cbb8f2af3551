// The per-type store of a deal's ABS summary information records (see deal/items/abssum_records.h).
#include "deal/items/abssum_records.h"

#include "deal/items/abssum_ids.h"
#include "deal/record/deal_alloc.h"

void cm_alloc_absi_refs(cmop deal) {
  if (!deal->cmo_v_absi_refs)
    deal->cmo_v_absi_refs = cmo_alloc_vector<cmo_absi_link *>(deal, OCMOABSI_N_TYPES);
}

void cmo_abs_summary_info_free(cmop deal) { cmo_release(deal, deal->cmo_v_absi_refs); }
