// Trigger look-ups, creation, miscellaneous values, the reset of a trigger's current values and
// the release of the deal's triggers.
#include "deal/items/triggers.h"

#include <cstring>

#include "deal/record/deal_alloc.h"
#include "expr/parseval.h"

namespace {

// Keeps the deal's triggers, and the miscellaneous values of each, as singly linked lists walked
// from the head: a look-up returns the first match and an addition goes to the tail, so list order
// is creation order. Release pops the head until a list is empty, freeing a trigger's values and
// formulas before the trigger itself.
void free_miscvals(cmop deal, cmo_trigger *t) {
  while (cmo_miscval *m = t->trig_miscvals) {
    t->trig_miscvals = m->mv_next;
    free_expr_slot(m->mv_expr);
    cmo_release(deal, m->mv_name);
    cmo_free_record(deal, m);
  }
}

} // namespace

cmo_trigger *cm_trigname_p(cmop deal, const char *name) {
  for (cmo_trigger *t = deal->items.triggers; t; t = t->trig_next)
    if (t->trig_name && std::strcmp(t->trig_name, name) == 0) return t;
  return nullptr;
}

cmo_trigger *cm_trigno_p(cmop deal, int32_t number) {
  for (cmo_trigger *t = deal->items.triggers; t; t = t->trig_next)
    if (t->trig_no == number) return t;
  return nullptr;
}

cmo_trigger *cm_add_trigger(cmop deal, const char *name) {
  cmo_trigger **tail = &deal->items.triggers;
  while (*tail) tail = &(*tail)->trig_next;
  cmo_trigger *t = cmo_alloc_record<cmo_trigger>(deal);
  // Nothing is linked or counted yet, so a failed allocation leaves the list and the numbering as
  // they were.
  if (!t) return nullptr;
  t->trig_name = cmo_copy_text(deal, name);
  t->trig_no = ++deal->items.n_triggers;
  *tail = t;
  return t;
}

cmo_miscval *cm_trigmiscvalp(cmop deal, cmo_trigger *trigger, const char *name, int create) {
  cmo_miscval **tail = &trigger->trig_miscvals;
  int32_t last_no = 0;
  for (; *tail; tail = &(*tail)->mv_next) {
    if ((*tail)->mv_name && std::strcmp((*tail)->mv_name, name) == 0) return *tail;
    // After the walk this holds the last record's number, or 0 for an empty list: values numbered
    // 1 and 2 make the new one 3.
    last_no = (*tail)->mv_no;
  }
  if (!create) return nullptr;
  cmo_miscval *m = cmo_alloc_record<cmo_miscval>(deal);
  if (!m) return nullptr;
  m->mv_name = cmo_copy_text(deal, name);
  m->mv_no = last_no + 1;
  m->mv_history.assign(CMO_MISCVAL_PRE_RUN, CMO_TRIGGER_UNSET);
  *tail = m;
  return m;
}

void cm_init_trigger(cmop, cmo_trigger *trigger, int32_t) {
  trigger->trig_testval = trigger->trig_targetval = trigger->trig_trigval = CMO_TRIGGER_UNSET;
  trigger->trig_last_per = -1;
}

void cm_free_triggers(cmop deal) {
  cmo_items &it = deal->items;
  while (cmo_trigger *t = it.triggers) {
    // The head moves on first because the link lies inside the record about to be freed.
    it.triggers = t->trig_next;
    free_miscvals(deal, t);
    free_expr_slot(t->trig_testval_expr);
    free_expr_slot(t->trig_targetval_expr);
    free_expr_slot(t->trig_trigval_expr);
    free_expr_slot(t->trig_effective_when_expr);
    cmo_release(deal, t->trig_deps);
    cmo_release(deal, t->trig_name);
    cmo_free_record(deal, t);
  }
  it.n_triggers = 0;
  // This formula hangs from the deal's items, not from a trigger, so it is released even when the
  // list was empty.
  free_expr_slot(it.sticky_fail_expr);
}
