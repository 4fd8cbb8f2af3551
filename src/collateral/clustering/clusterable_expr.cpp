// Averaging months-of-gross-interest penalty formulas (see collateral/clustering/clusterable_expr.h).
#include "collateral/clustering/clusterable_expr.h"

#include <cstdio>
#include <cstring>

#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "expr/expr_handle.h"
#include "parser/front/expr_prepare.h"
#include "symbols/functions/deal_callbacks.h"

const char CM_MSG_UPDATE_CLUSTERABLE_EXPR[] =
    "CMO_CALC_REMAIN_SCHED_CF:  Internal error while updating clusterable expression";

namespace {

constexpr int32_t kMosGrossInt = 1; // "MOS_GROSS_INT" of the LOANYM kinds
constexpr int32_t kUnknown = 2;     // "UNKNOWN"

// The root LOANYM call of the formula, or false.
struct loanym_call {
  int32_t fcnno = 0;
  int32_t nargs = 0;
  tkn **args = nullptr;
};
bool root_loanym(cmop deal, exprp expr, loanym_call &call) {
  if (!expr || !expr_is_userfunc(expr, &call.fcnno, &call.nargs, &call.args)) return false;
  const cmo_deal_names &n = cm_deal_names(deal);
  if (call.fcnno < 0 || call.fcnno >= n.n_fcn_names) return false;
  return std::strcmp(n.fcn_names[call.fcnno], "LOANYM") == 0;
}

bool constant_arg(const loanym_call &call, int32_t i) {
  return i < call.nargs && call.args[i] && call.args[i]->tkn_id == 'N';
}

// The kind of the call: its constant first argument, 0 when it is computed.
int32_t kind_of(const loanym_call &call) {
  return constant_arg(call, 0) ? static_cast<int32_t>(call.args[0]->value) : 0;
}

} // namespace

int cm_expr_is_clusterable(cmop deal, exprp expr, int32_t *fcnno, int32_t *nvalues,
                           double *values) {
  loanym_call call;
  if (!root_loanym(deal, expr, call)) return 0;
  const int32_t kind = kind_of(call);
  if (kind == kUnknown && nvalues) *nvalues = 0;
  // Months or a rate computed when the penalty is charged cannot be averaged beforehand.
  if (kind != kMosGrossInt || !constant_arg(call, 1) || !constant_arg(call, 2)) return 0;
  if (fcnno) *fcnno = call.fcnno;
  if (nvalues) {
    *nvalues = CM_CLUSTERABLE_NVALUES;
    const double months = call.args[1]->value;
    values[0] = months;
    values[1] = months * call.args[2]->value;
  }
  return 1;
}

void cm_update_clusterable_expr(cmop deal, exprp *place, double s1, double s2) {
  loanym_call call;
  if (!root_loanym(deal, *place, call)) {
    if (cm_errchk_applies(deal, 10)) cm_errdie(deal, 0, nullptr, CM_MSG_UPDATE_CLUSTERABLE_EXPR, "", "");
    return;
  }
  if (kind_of(call) != kMosGrossInt) return;
  char text[128];
  std::snprintf(text, sizeof text, "LOANYM(\"MOS_GROSS_INT\",%f,%f)", s1, s1 > 0.0 ? s2 / s1 : 0.0);
  exprp averaged = cm_pars_expr_str(deal, text);
  free_expr_unlink(*place);
  *place = averaged;
}
