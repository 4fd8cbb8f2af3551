// Trigger evaluation: a trigger's values for the current period (its miscellaneous values, then
// TESTVAL, TARGETVAL and TRIGVAL, all 0 in a period in which it is not effective), computed once
// per period on the first question or by the period step at the period's end, and the answers of
// the deal function TRIGGER: whether it is triggered (a trigger value below 0 fails), its values,
// their distances to the target, its effective code and its pass or fail over past periods.
//
// Field readings: the run period counter is the clock's collatper; the trigger whose formula is
// evaluated (cur_trigno), the no-recalculation switch (trig_no_recalc) and the DELAY_MONTH
// histories are the period-run record's trigger state; the triggers carry no override codes.
#pragma once

#include <cstdint>

#include "deal/items/deal_items.h"
#include "deal/record/deal.h"

// The items of TRIGGER, in the order of its keyword list.
enum : int32_t {
  CMO_TRIG_TRIGGERED = 0,
  CMO_TRIG_TRIGVAL = 1,
  CMO_TRIG_TESTVAL = 2,
  CMO_TRIG_TARGETVAL = 3,
  CMO_TRIG_ORIG_TESTVAL = 4,
  CMO_TRIG_ORIG_TARGETVAL = 5,
  CMO_TRIG_HIDIFF = 6,
  CMO_TRIG_LODIFF = 7,
  CMO_TRIG_MISCVAL = 8,
  CMO_TRIG_ORIG_MISCVAL = 9,
  CMO_TRIG_EFFECTIVE = 10,
  CMO_TRIG_DELAY_MONTH = 11,
  CMO_TRIG_HIPASS = 12,
  CMO_TRIG_LOPASS = 13,
  CMO_TRIG_FAIL_PERIODS = 14,
  CMO_TRIG_PASS_PERIODS = 15,
};

// Effective codes of a trigger's period.
enum : int32_t {
  CMO_TRIG_EFFECTIVE_NO = 0,
  CMO_TRIG_EFFECTIVE_YES = 1,
  CMO_TRIG_EFFECTIVE_ALWAYSPASS = -1,
  CMO_TRIG_EFFECTIVE_ALWAYSFAIL = -2,
};

extern const char CMO_MSG_TRIG_BAD_NUMBER[];   // "bad 1st arg (%d) in %s function"
extern const char CMO_MSG_TRIG_NO_MISCVAL[];   // "TRIGGER \"%s\" (MISCVAL %d) unexpected NULL trigmvp"
extern const char CMO_MSG_TRIG_BAD_EFFECTIVE[]; // "TRIGGER \"%s\" EFFECTIVE_WHEN expr evaluates ..."

// TRIGGER(trigger, item, a3, recalc, period): trigger -1 is the trigger being evaluated; a3 the
// miscellaneous value's number or the count of FAIL_PERIODS and PASS_PERIODS; recalc asks to
// compute again; a period of 0 or more reads the stored values only (and names the run period
// of EFFECTIVE).
double cm_eval_fcn_trigger(cmop deal, int32_t trigno, int32_t item, int32_t a3, int32_t recalc,
                           int32_t period);
// The same with recomputation forbidden for the call (the switch is put back on the way out).
double cm_eval_fcn_trigger_no_recalc_trigdata(cmop deal, int32_t trigno, int32_t item, int32_t a3,
                                              int32_t recalc, int32_t period);
// An expression of the trigger, evaluated with the trigger as the one being evaluated.
double cm_eval_trig_expr(cmop deal, cmo_trigger *trigger, exprp expr);
// The trigger's effective code of the current period: a triggered sticky trigger stays failed;
// else its EFFECTIVE_WHEN value (1 only in payment-rule periods unless it holds for all months),
// or without a formula 1 in payment-rule periods (every period with EFFECTIVE_WHEN ALL_MONTHS)
// and 0 in others.
void cm_eval_trig_effective_flag(cmop deal, cmo_trigger *trigger);
// The run start: current values from the START_ values, each miscellaneous value's start from its
// formula when not given, its value and first run entry from the start, the effective code.
void cm_seed_triggers_for_run(cmop deal);
// The period's end: every trigger not yet computed in the period is computed.
void cm_eval_triggers_left(cmop deal);
