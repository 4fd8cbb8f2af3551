// The deal's optional-redemption records: look-ups by name and number, appending, release.
#include "deal/items/optredeem.h"

#include <cstring>

#include "deal/record/deal_alloc.h"
#include "deal/items/item_records.h"
#include "deal/items/lookups.h"
#include "expr/parseval.h"

// Keeps the deal's optional redemptions in a linked list in the order they were added, with a
// running count that supplies their numbers. Both look-ups scan from the head and return the first
// match. Appending does not check for an existing name, so a caller wanting unique names must look
// first.
optrp cm_name_to_optrp(cmop deal, const char *name) {
  for (optrp o = deal->items.records.optredeems; o; o = o->optr_next)
    if (std::strcmp(cm_longname(&o->optr_name), name) == 0) return o;
  return nullptr;
}

optrp cm_optrno_to_optrp(cmop deal, int32_t number) {
  for (optrp o = deal->items.records.optredeems; o; o = o->optr_next)
    if (o->optr_no == number) return o;
  return nullptr;
}

optrp cm_add_optredeem(cmop deal, const char *name) {
  cmo_item_records &r = deal->items.records;
  optrp o = cmo_alloc_record<cmo_optredeem>(deal);
  if (!o) return nullptr;
  cm_set_record_name(deal, &o->optr_name, name);
  // Counted only after the allocation succeeded, so a failed append uses up no number.
  o->optr_no = ++r.n_optredeems;
  optrp *tail = &r.optredeems;
  while (*tail) tail = &(*tail)->optr_next;
  *tail = o;
  return o;
}

void cm_free_optredeems(cmop deal) {
  cmo_item_records &r = deal->items.records;
  while (optrp o = r.optredeems) {
    r.optredeems = o->optr_next;
    for (char *e : {o->custom_frac_expr, o->when_expr, o->additional_expr, o->price_p, o->price_i,
                    o->price_fee})
      if (e) free_expr_unlink(e);
    cmo_free_embed_longname(deal, &o->optr_name);
    cmo_free_record(deal, o);
  }
  // With the count back at 0, the next record appended gets number 1 again.
  r.n_optredeems = 0;
}
