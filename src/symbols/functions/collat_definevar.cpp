// Reading a COLLAT define-variable's accumulated value.
#include "symbols/functions/collat_definevar.h"

#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/definevar.h"
#include "deal/items/host_override.h"
#include "deal/items/symvar_table.h"
#include "parser/front/front_state.h"
#include "symbols/collateral/coll_slots.h"

const char CMO_MSG_COLLAT_NEGATIVE_LAG[] = "Lag value must be >= 0";
const char CMO_MSG_COLLAT_NESTED[] =
    "COLLAT SUM/WT_BY/AVG variable %s is used within another COLLAT SUM/WT_BY/AVG variable %s";
const char CMO_MSG_LAGVAR_OUTSIDE[] =
    "LAGVAR(%s,%d) can be used only in collateral-context expressions";

namespace {

// The evaluation time "AT_PARSE_ONLY" (cmo_collat_eval_mode_list).
constexpr uint8_t kAtParseOnly = 1;
// The reset values of MIN and MAX: no loan contributed in the period.
constexpr double kMinUnset = 9e20;
constexpr double kMaxUnset = -9e20;
// A weight total below this divides nothing: the numerator is returned as it is.
constexpr double kMinWeight = 0.0005;

// A per-period vector read `lag` periods back from the current collateral period; at period
// index 0 a stored 0.0 gives way to element 0, the value accumulated at parse.
double period_value(cmop deal, const double *v, int32_t i, int32_t lag) {
  if (!v) return 0.0;
  const cmo_coll_slots &slots = cm_coll_slots(deal);
  if (!slots.cm_coll_vectval) {
    cm_not_supported(deal, "Collateral query", "cm_coll_vectval");
    return 0.0;
  }
  const double b = slots.cm_coll_vectval(deal, v, deal->clock.collatper, -lag);
  return i == 0 && b == 0.0 ? v[0] : b;
}

const char *var_name(cmop deal, const definevar *dv) {
  return cm_show_varname(deal, dv->symvar_slot);
}

// LOANVAL: the current loan's value, or outside a loan the current row of the loan-value store.
// A host may supply the value of the period before the first projected one.
double loanval(cmop deal, const definevar *dv, int32_t i, int32_t lag) {
  if (i < 0) i = 0;
  if (!cm_front_state(deal).cur_pip && lag > 0)
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_LAGVAR_OUTSIDE, var_name(deal, dv), lag);
  const cmo_host_override *host = deal->host_override;
  if (i == 0 && lag == 1 && host && host->var_value) {
    const double h = host->var_value(deal->ocmop, 0, nullptr, var_name(deal, dv));
    if (h != CMO_HOST_NO_VALUE) return h;
  }
  cm_not_supported(deal, "Loan-value store read of", var_name(deal, dv));
  return 0.0;
}

} // namespace

double cm_eval_collat_definevar(cmop deal, definevar *dv, int32_t lag) {
  if (lag < 0) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_COLLAT_NEGATIVE_LAG);
    return 0.0;
  }
  const bool parse_only = dv->eval_kind == kAtParseOnly;
  const int32_t i = parse_only ? 0 : deal->clock.collatper - lag;
  double b = period_value(deal, dv->vvals, i, lag);
  switch (dv->subkind) {
  case CMO_COLLAT_SUM:
  case CMO_COLLAT_WT_BY_PREVBAL:
  case CMO_COLLAT_WT_BY_CURBAL:
  case CMO_COLLAT_WT_BY:
  case CMO_COLLAT_AVG: {
    const int32_t outer = deal->syms.collat_accum_var;
    if (outer != 0 && !parse_only)
      cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_COLLAT_NESTED, var_name(deal, dv),
                        cm_show_varname(deal, outer));
    break;
  }
  case CMO_COLLAT_MIN:
    if (b == kMinUnset) b = 0.0;
    break;
  case CMO_COLLAT_MAX:
    if (b == kMaxUnset) b = 0.0;
    break;
  case CMO_COLLAT_LOANVAL: b = loanval(deal, dv, i, lag); break;
  case CMO_COLLAT_STSUM:
    // The entries of the STSUM lists carry no values yet.
    cm_not_supported(deal, "STSUM list value of", var_name(deal, dv));
    return 0.0;
  default: break;
  }
  if (!dv->vweights) return b;
  const double w = period_value(deal, dv->vweights, i, lag);
  return w >= kMinWeight ? b / w : b;
}
