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
// entry before the current period that sets it; otherwise, and for an expense formula (whose
// modifications are not applied yet, so that no entry holds one), the wrapped expression's value,
// 0 when the wrapper stands for none.
double cmo_eval_drsf_info(cmop deal, exprp wrapper, int32_t kind, int32_t number, int32_t slot);

// When the expression in the slot is a wrapper, puts the expression it stands for back and frees
// the wrapper.
void cm_drsf_restore_expr(cmop deal, exprp *slot);

// Replaces the expression in the slot by the wrapper parsed from `text`, which stands for it and
// owns it. Callers restore the slot first and build `text` from what it then holds, so that
// wrappers never nest.
void cm_drsf_wrap_expr(cmop deal, exprp *slot, const std::string &text);

// A trigger modification: the trigger's target expression wrapped, and the target stored at the
// trigger's number in the entry's table.
void cm_setup_drs_fcast_trigger(cmop deal, cmodrfp &entry, const ocmodrf_mod_trigger &m);
