// Define-variable evaluation by type.
#include "symbols/functions/definevar_eval.h"

#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/definevar.h"
#include "deal/items/definevar_sticky.h"
#include "deal/items/host_override.h"
#include "deal/items/symvar_table.h"
#include "deal/record/deal_vectors.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/engine_services.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/threads/thread_access.h"
#include "parser/collateral/partial_groups.h"
#include "parser/front/balance_order_check.h"
#include "parser/front/expr_eval.h"
#include "parser/front/front_state.h"
#include "symbols/functions/collat_definevar.h"
#include "symbols/functions/deal_callbacks.h"

const char CMO_MSG_DEFINEVAR_INF_LOOP[] = "CMOSYMBL: DEFINEVAR (%s) inf loop";
const char CMO_MSG_DEFINEVAR_BAD_TYPE[] = "CMOSYMBL: Bad DEFINEVAR type, %d";
const char CMO_MSG_DEFINEVAR_NOT_CONSTANT[] =
    "Variable %s used in constant expression must be constant ";
const char CMO_MSG_END_OF_PARSE_NOT_EVALUATED[] =
    "CONSTANT END_OF_PARSE #var %s not evaluated yet";
const char CMO_MSG_PERIOD_STICKY_OUTSIDE[] =
    "For deal %s PERIOD_STICKY can be used only in collateral-context expressions for variable "
    "%s. Use a normal STICKY instead";
const char CMO_MSG_STDVAR_COLLAT_SPECIFIC[] =
    "standardized var (%s) is COLLAT_SPECIFIC type but used in non-collateral context expressions";
const char CMO_MSG_STATIC_LOANVAL_OUTSIDE[] =
    "STATIC LOANVAL can be used only in collateral-context expressions for variable %s";

namespace {

// Balance-order markers: an exact zero, and the order of a balance-proportional value.
constexpr double kOrderZero = -100.0;
constexpr double kOrderBalance = 1.0;
// Standardized types whose override marks an exact zero in the balance-order analysis.
constexpr int32_t kStdTypeCollatParam = 35;
constexpr int32_t kStdTypeUnknown = 56;
// Bit of the analysis flags that STATIC LOANVAL reads.
constexpr int32_t kAnalysisLoanvalZero = 0x10;

// One evaluation: the deal, the entry written, the definition and how it is evaluated.
struct evaluation {
  cmop deal;
  symvar *entry;
  definevar *dv;
  int32_t period;
  int32_t outside_ok;
  int32_t analysis;
  bool bo() const { return analysis != 0; }
  // The variable's name: its own entry's, by its own number when it has one.
  const char *name() const {
    return dv->symvar_slot > 0 ? cm_show_varname(deal, dv->symvar_slot) : entry->sv_name.c_str();
  }
  void store(double v) const { entry->sv_value = v; }
  // The formula's value, or its balance order in the analysis.
  double formula() const {
    exprp e = dv->formula;
    return bo() ? EVAL_BO_cm_eval_expr(deal, e) : cm_eval_expr(deal, e);
  }
};

// A check of grade FATAL, made unless the deal's errors are muted.
void fatal_check(cmop deal, const char *fmt, const char *text) {
  if (cm_errchk_applies(deal, CMO_ERRCHK_FATAL)) cm_errdief(deal, CMO_ERRCHK_FATAL, fmt, text);
}

// The in-evaluation flag of a DYNAMIC variable, cleared on every way out, also when an error
// raised inside the formula passes through, so that a failed evaluation does not leave the
// variable looking as if it reached itself.
class in_evaluation {
public:
  explicit in_evaluation(definevar *dv) : dv_(dv) { dv_->in_eval = 1; }
  ~in_evaluation() { dv_->in_eval = 0; }
  in_evaluation(const in_evaluation &) = delete;
  in_evaluation &operator=(const in_evaluation &) = delete;

private:
  definevar *dv_;
};

// Standardized-variable overrides. In the balance-order analysis the marker of the type stands
// for the value. Otherwise a COLLAT_SPECIFIC variable needs a current pool record, whose own
// override vector it would read. No override values are held yet, since the interfaces that
// take them from the caller refuse with "... is not supported yet"; so no override applies and
// the evaluation goes on by type with the variable's own formula or value. True when the
// evaluation ends here.
bool overridden(const evaluation &ev) {
  if (ev.dv->std_override != 1 && ev.dv->std_override != 2) return false;
  if (ev.bo()) {
    const int32_t t = ev.dv->std_type;
    ev.store(t == kStdTypeCollatParam || t == kStdTypeUnknown ? kOrderZero : 0.0);
    return true;
  }
  if (ev.dv->std_override == 2 && !cm_front_state(ev.deal).cur_pip)
    cm_graded_errdief(ev.deal, CMO_ERRCHK_SERIOUS, CMO_MSG_STDVAR_COLLAT_SPECIFIC, ev.name());
  return false;
}

void static_loanval(const evaluation &ev) {
  if (ev.bo()) {
    if (ev.dv->cluster_method == CMO_LOANVAL_CLUSTER_SUM) ev.store(kOrderBalance);
    else ev.store((ev.analysis & kAnalysisLoanvalZero) ? kOrderZero : 0.0);
    return;
  }
  if (!cm_front_state(ev.deal).cur_pip)
    fatal_check(ev.deal, CMO_MSG_STATIC_LOANVAL_OUTSIDE, ev.name());
  cm_not_supported(ev.deal, "LOANVAL", ev.name());
}

void constant(const evaluation &ev) {
  if (ev.bo()) {
    ev.store(ev.dv->value == 0.0 ? kOrderZero : 0.0);
    return;
  }
  if (ev.dv->formula)
    cm_errdief(ev.deal, CMO_ERRCHK_FATAL, CMO_MSG_END_OF_PARSE_NOT_EVALUATED, ev.name());
  ev.store(ev.dv->value);
}

// The PERIOD_STICKY value: computed once per projection period and kept in the variable's
// cache; a negative period, or one beyond the cache, is computed at every reference.
double period_sticky(const evaluation &ev) {
  if (ev.bo()) return ev.formula();
  cmop deal = ev.deal;
  if (!cm_front_state(deal).cur_pip && !ev.outside_ok && !deal->period_sticky_msg_off)
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_PERIOD_STICKY_OUTSIDE,
                      deal->deal_name.c_str(), ev.name());
  if (ev.period < 0) return ev.formula();
  if (!ev.dv->vvals) cm_size_period_sticky(deal, ev.dv, deal->vect_len + CMO_VECT_TAIL);
  if (ev.period >= ev.dv->n_period_vals) return ev.formula();
  double &cell = ev.dv->vvals[ev.period];
  if (cell == CMO_PERIOD_STICKY_UNSET) cell = ev.formula();
  return cell;
}

// A STICKY variable keeps its value while the period and the loan are the same and no forget
// is pending; otherwise the formula's value is remembered on top of its stack. The balance-order
// analysis neither reads nor writes the stack.
double sticky(const evaluation &ev) {
  if (ev.bo()) return ev.formula();
  pool *pip = ev.deal->front.cur_pip;
  if (const definevar_sticky *hit = cm_dynamic_sticky_hit(ev.dv, ev.period, pip)) return hit->value;
  const double v = ev.formula();
  cm_set_dynamic_sticky_value(ev.deal, ev.dv, v, ev.period, pip);
  return v;
}

// The host's value of a DYNAMIC variable, when it supplies one.
double host_value(const evaluation &ev, double v) {
  const cmo_host_override *host = ev.deal->host_override;
  if (!host || !host->var_value) return v;
  const double h = host->var_value(ev.deal->ocmop, ev.deal->curper, nullptr, ev.name());
  return h == CMO_HOST_NO_VALUE ? v : h;
}

void dynamic(const evaluation &ev) {
  definevar *dv = ev.dv;
  // The formula being evaluated reads a performance-driven value: a coupon formula's dependence
  // tracking reads the mark (a mark already raised to 2 stays).
  if (!ev.bo()) cm_raise_payment_mark(ev.deal);
  if (dv->in_eval) {
    // The formula reached its own variable. With the error skipped or muted the inner
    // reference keeps the stored value: evaluating again would recurse without bound.
    if (ev.bo()) ev.store(kOrderZero);
    else fatal_check(ev.deal, CMO_MSG_DEFINEVAR_INF_LOOP, ev.name());
    return;
  }
  double v = 0.0;
  {
    in_evaluation guard(dv);
    if (dv->subkind == CMO_DYNAMIC_STICKY) v = sticky(ev);
    else v = dv->subkind == CMO_DYNAMIC_PERIOD_STICKY ? period_sticky(ev) : ev.formula();
  }
  ev.store(host_value(ev, v));
}

// The run stages of the top deal's handle in which a cash-flow run is in progress.
constexpr int32_t kStageRunStarted = 2;
constexpr int32_t kStageSettingsApplied = 3;

void raise_cf_used(cmop deal) {
  if (deal->syms.coll_cf_used < 1) deal->syms.coll_cf_used = 1;
}

// Whether the deal's cash flows are being run: in its first-period run, or while the top deal's
// handle is in a run's stages. Outside a run the child's values are not brought up to date.
bool in_cashflow_run(cmop deal) {
  if (deal->store.first_period_run) return true;
  const OCMO *top = cm_thread_get_matriarch_cmop(deal)->ocmop;
  return top && (top->ocmo_run_stage == kStageRunStarted ||
                 top->ocmo_run_stage == kStageSettingsApplied);
}

// The host's value of an IMPORT variable; a partial deal gives 0 for a variable of a group it
// does not carry.
double host_import_value(const evaluation &ev, const cmo_host_override &host) {
  cmop deal = ev.deal;
  const int32_t g = ev.dv->group;
  if (cm_partial_groups_in_force(deal) && g != 0 && !cm_group_in_partial_groups_list(deal, g))
    return 0.0;
  return host.var_value(deal->ocmop, deal->curper, ev.dv->dv_import_deal, ev.dv->dv_import_var);
}

// The child's EXPORT value of child period p, once the child has run that far; 0 for a period
// the child has not paid or does not have. The EXPORT vector has a fixed length, so a period
// past it has no value either.
double child_export_value(const evaluation &ev, int32_t p) {
  cmop child = ev.dv->dv_import_child;
  void (*run)(cmop, cmop, int32_t, int32_t) = cm_engine_services_table().run_cf_for_import;
  if (!run) {
    cm_not_supported(ev.deal, "Child deal run for IMPORT variable", ev.name());
    return 0.0;
  }
  run(ev.deal, child, p, 0);
  if (p > cm_collat_run(child).cmo_cf_run_per || p > child->clock.endper ||
      p >= CMO_EXPORT_VECT_LEN)
    return 0.0;
  return ev.dv->dv_import_vals[p];
}

// An IMPORT variable reads its child deal's EXPORT variable of the child's period that matches
// the deal's current period; a host that supplies variable values supplies it instead. Outside
// a cash-flow run, and while the import is unbound, the stored value stays.
void import(const evaluation &ev) {
  if (ev.bo()) {
    ev.store(0.0);
    return;
  }
  cmop deal = ev.deal;
  const definevar *dv = ev.dv;
  if (const cmo_host_override *host = deal->host_override; host && host->var_value) {
    ev.store(host_import_value(ev, *host));
    return;
  }
  raise_cf_used(deal);
  if (!dv->dv_import_child && deal->curper < deal->clock.startper) return;
  if (!in_cashflow_run(deal) || !dv->dv_import_vals || !dv->dv_import_child) return;
  const int32_t p = deal->curper + dv->dv_import_offset;
  ev.store(p < 1 ? 0.0 : child_export_value(ev, p));
}

} // namespace

void cm_eval_dynamic_definevar_full(cmop deal, int32_t slot, definevar *dv, int32_t period,
                                    int32_t outside_ok, int32_t analysis) {
  symvar *entry = cm_symvar_entry(deal, slot);
  if (!entry) return;
  if (!dv) dv = entry->sv_definevar;
  if (!dv) return;
  const evaluation ev{deal, entry, dv, period, outside_ok, analysis};
  if (overridden(ev)) return;
  if (dv->subkind == CMO_STATIC_LOANVAL) {
    static_loanval(ev);
    return;
  }
  if (deal->const_expr_mode && dv->kind != CMO_DEFVAR_CONSTANT)
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_DEFINEVAR_NOT_CONSTANT, ev.name());
  switch (dv->kind) {
  case CMO_DEFVAR_STANDARDSTATIC:
  case CMO_DEFVAR_EXPORT:
  case CMO_DEFVAR_PHASEVAL:
    // Other parts of the engine maintain these values.
    if (ev.bo()) ev.store(0.0);
    return;
  case CMO_DEFVAR_COLLAT:
    if (ev.bo()) {
      ev.store(0.0);
      if (dv->subkind == CMO_COLLAT_LOANVAL) ev.store(ev.formula());
      return;
    }
    ev.store(cm_eval_collat_definevar(deal, dv, 0));
    return;
  case CMO_DEFVAR_DYNAMIC: dynamic(ev); return;
  case CMO_DEFVAR_CONSTANT: constant(ev); return;
  case CMO_DEFVAR_IMPORT: import(ev); return;
  default:
    if (cm_errchk_applies(deal, CMO_ERRCHK_FATAL))
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_DEFINEVAR_BAD_TYPE, dv->kind);
    return;
  }
}
