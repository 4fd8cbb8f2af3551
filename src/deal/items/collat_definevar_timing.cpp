// When a COLLAT define-variable takes part in a period (see deal/items/collat_definevar_timing.h).
#include "deal/items/collat_definevar_timing.h"

#include "api/ocmo.h"

// Tests LOANVAL's period limit before the timing, so a LOANVAL variable timed AT_PARSE_ONLY never
// applies: period 0 fails the first test, period 1 the second.
bool cm_collat_definevar_applies(const cmo *deal, const definevar *dv, int32_t period) {
  if (dv->subkind == CMO_COLLAT_LOANVAL && period <= 0) return false;
  // A null ocmop counts as outside payment-by-payment mode.
  const bool pmt2pmt = deal->ocmop && deal->ocmop->ocmo_pmt_to_pmt_mode;
  switch (dv->eval_kind) {
  case CMO_COLLAT_AT_PARSE_ONLY: return period <= 0;
  case CMO_COLLAT_AT_PMT2PMT_MODE_ONLY: return pmt2pmt;
  case CMO_COLLAT_AT_TIMESERIES_MODE_ONLY: return !pmt2pmt;
  default: return true;
  }
}
