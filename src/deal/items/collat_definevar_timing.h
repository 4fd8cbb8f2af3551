// When a COLLAT define-variable takes part in a period: its timing (accumulated always, at
// parse only, only in payment-by-payment mode, only outside it) and LOANVAL's periods. The
// per-period resets and the loans' accumulation apply the same rule.
#pragma once

#include <cstdint>

#include "deal/items/definevar.h"
#include "deal/record/deal.h"

// The timings of a COLLAT variable (its dv_when code, kept in eval_kind), as
// "cmo_collat_eval_mode_list" names them.
enum : uint8_t {
  CMO_COLLAT_WHEN_ALWAYS = 0,
  CMO_COLLAT_AT_PARSE_ONLY = 1,
  CMO_COLLAT_AT_PMT2PMT_MODE_ONLY = 2,
  CMO_COLLAT_AT_TIMESERIES_MODE_ONLY = 3,
};

// True when the COLLAT variable is reset and accumulated at `period`: LOANVAL only in projected
// periods (above 0), AT_PARSE_ONLY only at 0 and below, the two mode timings by the deal's
// payment-by-payment mode.
bool cm_collat_definevar_applies(const cmo *deal, const definevar *dv, int32_t period);
