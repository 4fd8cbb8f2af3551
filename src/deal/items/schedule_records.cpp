// The deal's schedule records (see deal/items/schedule_records.h).
#include "deal/items/schedule_records.h"

#include "deal/items/item_records.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/teardown.h"

schedp cm_add_schedule(cmop deal, const char *name, int32_t kind) {
  schedp s = cmo_alloc_record<cmo_sched>(deal);
  // A failed allocation leaves here before the list or the count has changed.
  if (!s) return nullptr;
  cm_set_record_name(deal, &s->s_name, name);
  s->s_kind = kind;
  schedp *tail = &deal->items.schedules;
  while (*tail) tail = &(*tail)->s_next;
  *tail = s;
  // The count is raised before it is stored, so the first schedule gets number 1.
  s->s_no = ++deal->items.n_schedules;
  return s;
}

void cm_free_schedules(cmop deal) {
  while (schedp s = deal->items.schedules) {
    // The head moves on first, because s_next is gone once the record is released.
    deal->items.schedules = s->s_next;
    cmo_free_embed_longname(deal, &s->s_name);
    cmo_free_record(deal, s);
  }
  deal->items.n_schedules = 0;
  cmo_release(deal, deal->items.cmo_vschedules);
}
