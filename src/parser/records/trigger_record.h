// The TRIGGER record: the declaration of a trigger in the deal file, with its formulas,
// miscellaneous values, effective condition and options, and the as-of values that an update
// file gives for a declared trigger.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Message texts.
extern const char CMO_MSG_TRIGGER_TWICE[];         // "TRIGGER %s declared twice"
extern const char CMO_MSG_TRIGGER_NOT_DECLARED[];  // "TRIGGER %s not declared in the deal file"
extern const char CMO_MSG_TRIGGER_PERIODS_FIRST[]; // "... must come before MISCVAL"
extern const char CMO_MSG_TRIGGER_UNKNOWN_MISC[];  // "TRIGGER %s: unknown MISCVAL \"%s\""
// The formula the deal's sticky-fail triggers share as their effective condition.
extern const char CMO_STICKY_FAIL_FORMULA[];
// The mark of an EFFECTIVE_WHEN ALL_MONTHS trigger, effective in every period.
extern const char CMO_TRIG_ALL_MONTHS_MARK[]; // "FORCECALCEFFECTIVEALLPERS"

// The TRIGGER record: "TRIGGER "name" keyword value ..." (grammar in docs/deal-language.md). A
// trigger that DEFINE TRIGGER declared (type 99) is filled without a duplicate report. While the
// record is read the deal's current trigger is this one and constant folding of numbers is off.
// In an update file the record gives the as-of values of a declared trigger (START_TESTVAL,
// START_TARGETVAL, START_TRIGVAL, START_MISCVAL "name", or the same words without START_ of older
// files). Returns 0.
int cm_pars_trigger(cmop deal, int32_t rectype);
