// The wrappers of reset forecasts and the values they give: a trigger target that a modification
// touches is replaced by a DRSF_INFO wrapper that stands for it, which from the month after a
// reset answers the forecast's target and before it the wrapped expression's value; removal puts
// the wrapped expression back.
#pragma once

#include <cstdint>
#include <string>

#include "api/ocmo_forecast.h"
#include "deal/record/deal.h"
#include "expr/parseval.h"
#include "payment/forecasts/drs_forecast_list.h"

// The answer of DRSF_INFO (installed into the deal functions): a trigger's target from the latest
// entry before the current period that sets it; an expense formula's slot from the last entry
// before the current period that holds a replacement formula for it (the formula's value);
// otherwise the wrapped expression's value, 0 when the wrapper stands for none.
double cmo_eval_drsf_info(cmop deal, exprp wrapper, int32_t kind, int32_t number, int32_t slot);

// When the expression in the slot is a wrapper, puts the expression it stands for back and frees
// the wrapper.
void cm_drsf_restore_expr(cmop deal, exprp *slot);

// Replaces the expression in the slot by the wrapper parsed from `text`, which stands for it and
// owns it. Callers restore the slot first and build `text` from what it then holds, so that
// wrappers never nest.
void cm_drsf_wrap_expr(cmop deal, exprp *slot, const std::string &text);

// An expense modification: the expense formula (slot 0) or the named MISCVAL's formula (slot of
// its number) wrapped, and the replacement formula parsed into the entry's row of the expense.
// A MISCVAL name the expense lacks is fatal: "unknown MISCVAL name (%s) for expense (%s)".
void cm_setup_drs_fcast_expense(cmop deal, cmodrfp &entry, const ocmodrf_mod_expense &m);

// A trigger modification: the trigger's target expression wrapped, and the target stored at the
// trigger's number in the entry's table.
void cm_setup_drs_fcast_trigger(cmop deal, cmodrfp &entry, const ocmodrf_mod_trigger &m);
