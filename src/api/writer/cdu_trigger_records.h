// The trigger records of an update file: each trigger's test, target and trigger values as of the
// update month, which the update reader takes back as the trigger's START_ values, the values a
// run starts from.
#pragma once

#include "api/writer/cdu_write_state.h"
#include "deal/items/deal_items.h"

// The START_TRIGVAL written for a trigger: its trigger value, with its override state shown in
// the sign (always fail: a value not below 0 becomes -1; always pass: a value not above 0 becomes
// 1) and a value within 1e-9 of 0 written as 0.
double cm_wcdu_trigger_start_value(const cmo_trigger &t);

// Writes " TRIGGER "name" START_TESTVAL x START_TARGETVAL y START_TRIGVAL z" for each trigger of
// the deal, in the deal's trigger order.
void cm_wcdu_write_triggers(cdu_write_state &w);
