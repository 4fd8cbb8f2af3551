// The worker-copy list of a deal (see deal/threads/pool_worker_list.h).
#include "deal/threads/pool_worker_list.h"

#include "deal/record/deal.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/teardown.h"

cmo_poolscf *cm_thread_get_poolscfp(cmo *deal, int32_t state) {
  for (cmo_poolscf *r = deal->pw.copies; r; r = r->next)
    if (r->state == state) return r;
  return nullptr;
}

cmo *cm_thread_next_poolscf_cmop(cmo *, cmo_poolscf **cursor) {
  if (!*cursor) return nullptr;
  cmo *copy = (*cursor)->copy;
  *cursor = (*cursor)->next;
  return copy;
}

cmo_poolscf *cm_thread_add_poolscf(cmo *deal, cmo *copy) {
  auto *r = cmo_alloc_record<cmo_poolscf>(deal);
  if (!r) return nullptr;
  r->copy = copy;
  r->next = deal->pw.copies;
  deal->pw.copies = r;
  return r;
}

// A copy shares its deal's control block and error record: its own thread objects go with its
// deal-specific part, then both are unhooked so that the final teardown leaves them to the deal.
void cm_thread_free_poolscf_copy(cmo *copy) {
  if (!copy || copy->being_freed) return;
  cm_free(copy, 1);
  copy->thctrl = nullptr;
  copy->errp = nullptr;
  cmo_ifini(&copy);
}

void cm_thread_free_poolscf_list(cmo *deal) {
  while (cmo_poolscf *r = deal->pw.copies) {
    deal->pw.copies = r->next;
    cm_thread_free_poolscf_copy(r->copy);
    cmo_free_record(deal, r);
  }
}
