// The pending children of a child-deal reference (see deal/items/dealref_pending.h).
#include "deal/items/dealref_pending.h"

#include <algorithm>

#include "deal/errors/errdie.h"

// A reference keeps its pending children in a small fixed array. Removal nulls a slot without
// lowering the opened count, so adding can reuse holes and the check must skip them. The deal-wide
// query applies that check to each reference not marked inactive.
const char CMO_MSG_DEALREF_N_PENDING[] = "MAX_N_DEALREF_PENDING_CMOPS exceeded";

void cm_add_dealref_pending_cmop(cmop deal, cmo_dealref *ref, cmo *child) {
  cmo **opened = ref->pending;
  cmo **end = opened + ref->n_pending;
  if (std::find(opened, end, child) != end) return;
  // Scans backwards, so with both slots opened and empty the child goes to index 1. The limit
  // below matters only when no hole is left.
  for (cmo **slot = end; slot != opened; --slot) {
    if (!slot[-1]) {
      slot[-1] = child;
      return;
    }
  }
  if (ref->n_pending >= MAX_N_DEALREF_PENDING_CMOPS) {
    cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, CMO_MSG_DEALREF_N_PENDING, "", "");
    return;
  }
  ref->pending[ref->n_pending++] = child;
}

void cm_remove_dealref_pending_cmop(cmop, cmo_dealref *ref, const cmo *child) {
  for (int32_t i = 0; i < ref->n_pending; ++i)
    if (ref->pending[i] == child) ref->pending[i] = nullptr;
}

int32_t cm_check_dealref_pending_cmop(const cmo *, const cmo_dealref *ref, int32_t *index) {
  for (int32_t i = 0; i < ref->n_pending; ++i) {
    if (!ref->pending[i]) continue;
    if (index) *index = i;
    return 1;
  }
  return 0;
}

int32_t cm_has_pending_child_cmop(const cmo *deal) {
  for (const auto &r : deal->coll.dealrefs)
    if (!r->dr_inactive && cm_check_dealref_pending_cmop(deal, r.get(), nullptr)) return 1;
  return 0;
}
