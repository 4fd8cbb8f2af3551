// Trigger look-ups and the reset of a trigger's current values.
#include "deal/items/triggers.h"

#include <cstring>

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

void cm_init_trigger(cmop, cmo_trigger *trigger, int32_t) {
  trigger->trig_testval = trigger->trig_targetval = trigger->trig_trigval = CMO_TRIGGER_UNSET;
  trigger->trig_last_per = -1;
}
