// Bringing a define-variable's value up to date: by its type (DYNAMIC SLIPPERY and
// PERIOD_STICKY, CONSTANT, STANDARDSTATIC, EXPORT, PHASEVAL), with the loop guard of DYNAMIC
// formulas, the per-period cache of PERIOD_STICKY, the host's value override and the
// balance-order markers of the asset-formula analysis. The result is stored in the variable's
// symbol-variable entry, where every reader of the variable takes it from.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct definevar;

// The messages of the evaluation (formats).
extern const char CMO_MSG_DEFINEVAR_INF_LOOP[];      // "CMOSYMBL: DEFINEVAR (%s) inf loop"
extern const char CMO_MSG_DEFINEVAR_BAD_TYPE[];      // "CMOSYMBL: Bad DEFINEVAR type, %d"
extern const char CMO_MSG_DEFINEVAR_NOT_CONSTANT[];  // "Variable %s used in constant ..."
extern const char CMO_MSG_END_OF_PARSE_NOT_EVALUATED[]; // "CONSTANT END_OF_PARSE #var %s ..."
extern const char CMO_MSG_PERIOD_STICKY_OUTSIDE[];   // "For deal %s PERIOD_STICKY can be ..."
extern const char CMO_MSG_STATIC_LOANVAL_OUTSIDE[];  // "STATIC LOANVAL can be used only ..."
extern const char CMO_MSG_STDVAR_COLLAT_SPECIFIC[];  // "standardized var (%s) is COLLAT_SPECIFIC ..."

// Evaluates the definition `dv` (NULL: the entry's own; an entry without one is left alone)
// into symbol-variable entry `slot`. `period` is the projection period index (the PERIOD_STICKY
// cache entry; negative: nothing is cached), `outside_ok` lets PERIOD_STICKY be read outside a
// collateral context without the report, and a non-zero `analysis` selects the balance-order
// mode (its bit 0x10 is read by STATIC LOANVAL). A COLLAT variable takes its accumulated value
// of the current period (symbols/functions/collat_definevar.h). Types built later (IMPORT,
// STICKY, STATIC LOANVAL values) stop with "... is not supported yet".
void cm_eval_dynamic_definevar_full(cmop deal, int32_t slot, definevar *dv, int32_t period,
                                    int32_t outside_ok, int32_t analysis);
