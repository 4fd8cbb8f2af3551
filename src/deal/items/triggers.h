// The deal's triggers as the records and formulas reach them: look-ups by name and by number, and
// the reset of a trigger's current values before it is evaluated again.
#pragma once

#include <cstdint>

#include "deal/items/deal_items.h"
#include "deal/record/deal.h"

// The value a trigger's current values hold until they are evaluated.
constexpr double CMO_TRIGGER_UNSET = 8888888.0;

// The trigger with that name (exact), or NULL.
cmo_trigger *cm_trigname_p(cmop deal, const char *name);
// The trigger with that number, or NULL.
cmo_trigger *cm_trigno_p(cmop deal, int32_t number);
// Resets the trigger's current TESTVAL, TARGETVAL and TRIGVAL to 8888888.0 and marks it to be
// evaluated again; the third argument is unused.
void cm_init_trigger(cmop deal, cmo_trigger *trigger, int32_t unused = 0);
