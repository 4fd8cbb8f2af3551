// CALCULATE variables of payment rules (see calc_variables.h).
#include "payment/rules/calc_variables.h"

#include <cstdio>
#include <string>

#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/runstate/period_run_fields.h"
#include "payment/classes/class_allocations.h"
#include "deal/items/definevar.h"
#include "deal/items/symvar_table.h"
#include "parser/front/expr_eval.h"
#include "parser/sections/symvar_names.h"
#include "payment/period/debt_service_report.h"
#include "payment/rules/clause_args.h"
#include "payment/rules/debug_names.h"
#include "payment/rules/debugger_seams.h"
#include "payment/rules/ledger_actions.h"
#include "payment/rules/rule_trace.h"
#include "symbols/functions/symvar_values.h"

const char CMO_MSG_BAD_CALC_VAR_A[] = "Bad/A Calculate Var#";
const char CMO_MSG_BAD_CALC_VAR_B[] = "Bad/B Calculate Var#";
const char CMO_MSG_BAD_CALC_TYPE[] = "Bad Calculate type";
const char CMO_MSG_BAD_ARRAY_INDEX[] = "Invalid array to set value: \"%s[%d]\"";
const char CMO_MSG_STORE_DEFINED[] = "Attempt to store into a #var that is already DEFINE %s %s";

namespace {

const prap *first_arg(const prp *entry) { return cm_clause_section(entry, 0); }

// The class-present-value mode of the inner run that projects a class forecast.
constexpr uint8_t kClassForecastRun = 2;

// PRINT: the value in the entry's format (its width and decimals, times 100 with a "%" after it
// for a percent format; a string value as its string), right-aligned in the width, is appended
// to the deal's print file "<deal>.prn", opened on first use in the run, and flushed. No line
// break is written. The inner runs of class forecasts print nothing.
void print_value(cmop deal, const prp *e, double value) {
  if (deal->run.class_pv_mode == kClassForecastRun) return;
  cm_report_file &prn = cm_period_run(deal).prn;
  if (!prn.fp) prn.fp = cm_create_report_file(deal, "prn");
  if (!prn.fp) return;
  char format[32];
  std::snprintf(format, sizeof format, "%%%d.%df%s", e->pr_print_width, e->pr_print_decimals,
                e->pr_print_pct ? "%%" : "");
  const double shown = e->pr_print_pct ? value * 100.0 : value;
  const std::string text = dbgname_from_exprval(deal, e->pr_expr, shown, format);
  std::fprintf(prn.fp, "%*s", e->pr_print_width, text.c_str());
  std::fflush(prn.fp);
}

// Only STATIC, STANDARDSTATIC and EXPORT variables take values from the rules.
bool defined_elsewhere(const symvar *v) {
  const definevar *d = v->sv_definevar;
  return d && d->kind != CMO_DEFVAR_STATIC && d->kind != CMO_DEFVAR_STANDARDSTATIC &&
         d->kind != CMO_DEFVAR_EXPORT;
}

} // namespace

void cm_store_calcvar(cmop deal, const prp *entry, int32_t var, exprp index, double value,
                      int accumulate) {
  int32_t n = var;
  if (index) {
    const symvar *array = cm_symvar_entry(deal, var);
    const int32_t i = static_cast<int32_t>(cm_eval_expr(deal, index) + 0.5);
    if (!array || i < 0 || i > array->sv_array_len) {
      if (cm_errchk_applies(deal, CMO_ERRCHK_MODERATE))
        cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_BAD_ARRAY_INDEX,
                          cm_show_varname(deal, var), i);
      return;
    }
    n += i;
  }
  symvar *v = cm_symvar_entry(deal, n);
  if (n < 0 || !v) {
    cm_prap_errdie(deal, first_arg(entry), CMO_MSG_BAD_CALC_VAR_B);
    return;
  }
  // An element of a rolling array is stored in the slot that holds it in the current period.
  if (v->sv_rolling_base) {
    n = cm_translate_rolling_array(deal, n, deal->curper);
    v = cm_symvar_entry(deal, n);
    if (!v) return;
  }
  if (defined_elsewhere(v) && cm_errchk_applies(deal, CMO_ERRCHK_MODERATE))
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_STORE_DEFINED,
                      cmo_definevar_list[v->sv_definevar->kind], cm_show_varname(deal, n));
  v->sv_value = accumulate ? v->sv_value + value : value;
  if (cm_dbg_window_open(deal)) {
    cm_rule_trace(deal, "     Calculate:  %s  =>  %.2f\n", cm_show_varname(deal, n), v->sv_value);
    if (deal->hdr.predefined.dbg_meta) cm_rule_trace(deal, "<META: EOR>\n");
  }
}

void cm_store_pr_calcvars(cmop deal, const prp *record, double value, int accumulate) {
  if (!record->pr_calcvar) {
    cm_store_calcvar(deal, record, record->pr_var, nullptr, value, accumulate);
    return;
  }
  for (const prcalcvar *c = record->pr_calcvar; c; c = c->next)
    cm_store_calcvar(deal, record, c->cv_var, c->cv_index, value, accumulate);
}

void cmo_calc(cmop deal, const prp *first) {
  for (const prp *e = first; e; e = e->pr_next) {
    // An action takes the rest of the list as its operands.
    if (e->pr_marker == '!') {
      cm_exec_action_rule(deal, e);
      break;
    }
    switch (e->pr_marker) {
    case 'A':
    case 'F':
    case 'P': cm_calc_class_allocation(deal, e); continue;
    default: break;
    }
    const double value = e->pr_expr ? cm_eval_expr(deal, e->pr_expr) : CMO_CALC_NO_EXPR_VALUE;
    switch (e->pr_marker) {
    case 'D':
      deal->items.rules.run.alloc_pct_on = 0;
      if (cm_dbg_window_open(deal)) cm_rule_trace(deal, "wlwl DISREGARD_PERCENTAGES\n");
      break;
    case 'S':
      if (cm_dbg_window_open(deal)) cm_rule_trace(deal, "     Set: => %.2f\n", value);
      break;
    case '>': print_value(deal, e, value); break;
    case 'V':
      if (e->pr_var < 0) {
        cm_prap_errdie(deal, first_arg(e), CMO_MSG_BAD_CALC_VAR_A);
        return;
      }
      cm_store_pr_calcvars(deal, e, value, 0);
      break;
    default: cm_errdie(deal, 0, nullptr, CMO_MSG_BAD_CALC_TYPE, "", ""); return;
    }
  }
  // The list's allocations are complete: the tip of bucket.
  cm_calc_allocations_end(deal);
}
