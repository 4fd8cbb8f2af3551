// The trigger records of an update file (see cdu_trigger_records.h).
//
// A value that no period has computed since the deal was opened (8888888.0, the unset mark) is
// written as the as-of value the deal holds for it: the start value of the update file read last.
// Writing the unset mark instead would make the next update file drop the trigger's state.
#include "api/writer/cdu_trigger_records.h"

#include "deal/items/triggers.h"
#include "symbols/functions/trigger_eval.h"

namespace {

// The deal's value as of the update month: the current one, or the start value when none has
// been computed.
double as_of(double current, double start) {
  return current == CMO_TRIGGER_UNSET ? start : current;
}

} // namespace

double cm_wcdu_trigger_start_value(const cmo_trigger &t) {
  double v = as_of(t.trig_trigval, t.trig_start_trigval);
  if (t.trig_effective == CMO_TRIG_EFFECTIVE_ALWAYSFAIL && v >= 0.0) v = -1.0;
  if (t.trig_effective == CMO_TRIG_EFFECTIVE_ALWAYSPASS && v <= 0.0) v = 1.0;
  if (v > -1e-9 && v < 1e-9) v = 0.0;
  return v;
}

void cm_wcdu_write_triggers(cdu_write_state &w) {
  for (const cmo_trigger *t = w.deal->items.triggers; t; t = t->trig_next)
    w.out.putf(" TRIGGER \"%s\" START_TESTVAL %.12G START_TARGETVAL %.12G START_TRIGVAL %.12G\n",
               t->trig_name, as_of(t->trig_testval, t->trig_start_testval),
               as_of(t->trig_targetval, t->trig_start_targetval),
               cm_wcdu_trigger_start_value(*t));
}
