// The deal's triggers: the list in declaration order (numbered from 1), look-ups by name and by
// number, their miscellaneous values, the reset of a trigger's current values before it is
// evaluated again, and their release.
#pragma once

#include <cstdint>

#include "deal/items/deal_items.h"
#include "deal/record/deal.h"

// The value a trigger's current values hold until they are evaluated.
constexpr double CMO_TRIGGER_UNSET = 8888888.0;
// The type of a trigger declared by DEFINE TRIGGER, whose TRIGGER record then fills it.
constexpr int32_t CMO_TRIGGER_DEFINED = 99;
// Run periods before the first one that a miscellaneous value's history holds.
constexpr int32_t CMO_MISCVAL_PRE_RUN = 12;

// The trigger with that name (exact), or NULL.
cmo_trigger *cm_trigname_p(cmop deal, const char *name);
// The trigger with that number, or NULL.
cmo_trigger *cm_trigno_p(cmop deal, int32_t number);
// A new trigger of that name appended to the deal's list with the next number.
cmo_trigger *cm_add_trigger(cmop deal, const char *name);
// The trigger's miscellaneous value of that name (exact); when there is none and `create` is
// set, a new one appended with the next number (from 1) and its 12 pre-run history entries
// preset to 8888888.0. NULL when missing without `create`.
cmo_miscval *cm_trigmiscvalp(cmop deal, cmo_trigger *trigger, const char *name, int create);
// Resets the trigger's current TESTVAL, TARGETVAL and TRIGVAL to 8888888.0 and marks it to be
// evaluated again; the third argument is unused.
void cm_init_trigger(cmop deal, cmo_trigger *trigger, int32_t unused = 0);
// Releases the deal's triggers with their formulas and miscellaneous values, and the deal's
// sticky-fail formula.
void cm_free_triggers(cmop deal);
