// STICKY define-variable stacks (see deal/items/definevar_sticky.h).
#include "deal/items/definevar_sticky.h"

#include <initializer_list>

#include "deal/record/deal_alloc.h"

namespace {

// A cleared entry: one from the free list, else a new one; NULL when the allocation fails and
// the context returns.
definevar_sticky *take_entry(cmop deal, definevar *dv) {
  definevar_sticky *e = dv->dv_sticky_free;
  if (e) dv->dv_sticky_free = e->next;
  else e = cmo_alloc_record<definevar_sticky>(deal);
  if (e) *e = definevar_sticky{};
  return e;
}

void give_back(definevar *dv, definevar_sticky *e) {
  e->next = dv->dv_sticky_free;
  dv->dv_sticky_free = e;
}

// Pops the top entry at level 0 to the free list; the new top loses one level.
void pop(definevar *dv) {
  definevar_sticky *top = dv->dv_sticky;
  if (top->level >= 1) {
    --top->level;
    top->forget_pending = 0;
    return;
  }
  dv->dv_sticky = top->next;
  give_back(dv, top);
  if (dv->dv_sticky) --dv->dv_sticky->level;
}

void forget(definevar *dv) {
  definevar_sticky *top = dv->dv_sticky;
  if (top->period == CMO_STICKY_FORGOTTEN) return;
  if (top->level < 1) top->period = CMO_STICKY_FORGOTTEN;
  else top->forget_pending = 1;
}

} // namespace

void cm_save_dynamic_sticky_value(cmop deal, definevar *dv) {
  definevar_sticky *top = dv->dv_sticky;
  if (!top) return;
  definevar_sticky *e = take_entry(deal, dv);
  if (!e) return;
  *e = *top;
  e->next = top;
  e->level = 0;
  e->forget_pending = 0;
  if (top->forget_pending) {
    // The forget was asked for on the shared level: the new level starts without the value.
    e->period = CMO_STICKY_FORGOTTEN;
    top->forget_pending = 0;
  }
  dv->dv_sticky = e;
}

void cm_set_dynamic_sticky_value(cmop deal, definevar *dv, double value, int32_t period,
                                 pool *pip) {
  if (!dv->dv_sticky) {
    definevar_sticky *e = take_entry(deal, dv);
    if (!e) return;
    dv->dv_sticky = e;
  } else if (dv->dv_sticky->level > 0) {
    // The top is shared with outer levels: the new value gets an entry of its own.
    cm_save_dynamic_sticky_value(deal, dv);
  }
  definevar_sticky *top = dv->dv_sticky;
  top->value = value;
  top->period = period;
  top->pip = pip;
  top->forget_pending = 0;
}

void cm_reset_1_definevar_sticky(cmop deal, definevar *dv, int32_t flags) {
  if (!dv->dv_sticky) return;
  if (flags & CMO_STICKY_CLEAR) {
    while (definevar_sticky *e = dv->dv_sticky) {
      dv->dv_sticky = e->next;
      give_back(dv, e);
    }
    return;
  }
  if (flags & CMO_STICKY_POP) pop(dv);
  if (!dv->dv_sticky) return;
  if (flags & CMO_STICKY_PUSH) {
    if (dv->dv_sticky->level > 0 && dv->dv_sticky->forget_pending)
      cm_save_dynamic_sticky_value(deal, dv);
    ++dv->dv_sticky->level;
  }
  if (flags & CMO_STICKY_FORGET) forget(dv);
}

void cmo_reset_definevar_flags(cmop deal, int32_t flags) {
  for (definevar *dv = deal->definevars; dv; dv = dv->next) {
    if (flags & CMO_STICKY_CLEAR) dv->dv_computed = 0;
    if (dv->kind == CMO_DEFVAR_DYNAMIC && dv->subkind == CMO_DYNAMIC_STICKY)
      cm_reset_1_definevar_sticky(deal, dv, flags);
  }
}

const definevar_sticky *cm_dynamic_sticky_hit(const definevar *dv, int32_t period,
                                              const pool *pip) {
  const definevar_sticky *top = dv->dv_sticky;
  if (!top || top->forget_pending || top->period == CMO_STICKY_FORGOTTEN) return nullptr;
  return top->period == period && top->pip == pip ? top : nullptr;
}

void cm_free_definevar_sticky(cmop deal, definevar *dv) {
  for (definevar_sticky **list : {&dv->dv_sticky, &dv->dv_sticky_free}) {
    while (definevar_sticky *e = *list) {
      *list = e->next;
      cmo_release(deal, e);
    }
  }
}
