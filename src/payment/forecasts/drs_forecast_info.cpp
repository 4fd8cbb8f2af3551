// The wrappers of reset forecasts (see payment/forecasts/drs_forecast_info.h).
#include "payment/forecasts/drs_forecast_info.h"

#include <optional>

#include "deal/items/added_entities.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/deal_items.h"
#include "deal/items/expenses.h"
#include "deal/items/lookups.h"
#include "deal/items/triggers.h"
#include "parser/front/expr_eval.h"
#include "parser/front/expr_prepare.h"
#include "payment/forecasts/drs_forecast_text.h"
#include "symbols/functions/drsf_info.h"

namespace {

// An expression that has no original, or is its own, stands for nothing and gives 0; evaluating
// the wrapper itself would only lead back to this lookup.
double wrapped_value(cmop deal, exprp wrapper) {
  const exprp wrapped = expr_get_origexpr(wrapper);
  return wrapped && wrapped != wrapper ? cm_eval_expr(deal, wrapped) : 0.0;
}

// The row of the expense in the entry, or NULL.
const cm_drf_expense_row *expense_row(const cmodrfp &e, int32_t number) {
  // An entry without expense modifications has an empty table, so the size test also covers that
  // case.
  if (number < 0 || number >= static_cast<int32_t>(e.drf_expenses.size())) return nullptr;
  return &e.drf_expenses[number];
}

// The value of an expense formula (slot 0) or MISCVAL that reset forecasts touch: what the last
// entry in list order gives among those before the current period with a replacement formula
// for the slot and, for slot 0, those at or before it with payments in place of the expense
// (an added DRF_SUB expense): the payment of the periods since that entry, 0 past the last one.
double expense_value(cmop deal, exprp wrapper, int32_t number, int32_t slot) {
  exprp formula = nullptr;
  std::optional<double> payment;
  // Stopping at the first later period relies on the list being in ascending period order; a later
  // match then replaces an earlier one.
  for (const cmodrfp *e = deal->cmo_drf_list.get(); e && e->drf_per <= deal->curper;
       e = e->drf_next.get()) {
    const cm_drf_expense_row *row = expense_row(*e, number);
    if (!row) continue;
    if (slot == 0 && row->payments) {
      // Payments count from the entry's own period: with an entry at period 10 and 3 payments,
      // period 12 reads payments[2] and period 13 gives 0. The `continue` lets payments win over a
      // formula in the same row.
      const int32_t i = deal->curper - e->drf_per;
      payment = i < row->n_payments ? row->payments[i] : 0.0;
      formula = nullptr;
      continue;
    }
    const bool held = slot >= 0 && slot < static_cast<int32_t>(row->formulas.size()) &&
                      row->formulas[slot];
    // The strict comparison delays a formula by one period: set at period 10, it first counts in
    // period 11. It also cancels payments of an earlier entry, so at most one of the two results
    // is ever set.
    if (held && e->drf_per < deal->curper) {
      formula = row->formulas[slot].get();
      payment.reset();
    }
  }
  if (payment) return *payment;
  return formula ? cm_eval_expr(deal, formula) : wrapped_value(deal, wrapper);
}

} // namespace

double cmo_eval_drsf_info(cmop deal, exprp wrapper, int32_t kind, int32_t number, int32_t slot) {
  if (kind == CMO_DRSF_EXPENSE_EXPRVAL) return expense_value(deal, wrapper, number, slot);
  if (kind == CMO_DRSF_TRIGGER_TARGETVAL) {
    const cmodrfp *found = nullptr;
    // In the reset's own period the old target still holds, hence `<` here. CM_DRF_DBL_NA marks
    // triggers the entry leaves alone, so an earlier entry's target stays in force.
    for (const cmodrfp *e = deal->cmo_drf_list.get(); e && e->drf_per < deal->curper;
         e = e->drf_next.get()) {
      const std::vector<double> &v = e->drf_trig_targetvals;
      if (number >= 0 && number < static_cast<int32_t>(v.size()) && v[number] != CM_DRF_DBL_NA)
        found = e;
    }
    if (found) return found->drf_trig_targetvals[number];
  }
  return wrapped_value(deal, wrapper);
}

void cm_drsf_restore_expr(cmop, exprp *slot) {
  const exprp wrapper = *slot;
  const exprp wrapped = expr_get_origexpr(wrapper);
  // A slot holding a plain expression is left as it is, so the set-up functions can call this
  // before the first wrapping too.
  if (!wrapped || wrapped == wrapper) return;
  *slot = wrapped;
  expr_set_origexpr(wrapper, nullptr); // the wrapper no longer owns it
  free_expr_unlink(wrapper);
}

void cm_drsf_wrap_expr(cmop deal, exprp *slot, const std::string &text) {
  const exprp wrapper = cm_pars_expr_str(deal, text.c_str());
  // If the text does not parse, the slot keeps its present expression.
  if (!wrapper) return;
  // The old expression must be attached before the slot is overwritten, since the slot may hold
  // the only pointer to it.
  expr_set_origexpr(wrapper, *slot);
  *slot = wrapper;
}

void cm_setup_drs_fcast_trigger(cmop deal, cmodrfp &entry, const ocmodrf_mod_trigger &m) {
  const int32_t no = m.ocmodrfm_trigger_trigno;
  cmo_trigger *t = cm_trigno_p(deal, no);
  if (!t || !t->trig_targetval_expr) return;
  exprp &target = t->trig_targetval_expr;
  // One wrapper serves every entry, because the value is picked from the list at evaluation. A
  // second modification of the trigger therefore unwraps first and builds its text from the plain
  // target.
  cm_drsf_restore_expr(deal, &target);
  cm_drsf_wrap_expr(deal, &target, cm_drsf_trigger_wrapper_text(no, target));
  std::vector<double> &values = entry.drf_trig_targetvals;
  // Trigger numbers index the table directly, so 5 triggers need 6 elements, 0 to 5.
  if (values.empty()) values.assign(deal->items.n_triggers + 1, CM_DRF_DBL_NA);
  if (no >= static_cast<int32_t>(values.size())) values.resize(no + 1, CM_DRF_DBL_NA);
  values[no] = m.ocmodrfm_trigger_targetval;
}

void cm_setup_drs_fcast_expense(cmop deal, cmodrfp &entry, const ocmodrf_mod_expense &m) {
  const int32_t no = m.ocmodrfm_expense_expno;
  expp e = cm_expno_expp(deal, no, 0);
  if (!e) return;
  int32_t slot = 0;
  exprp *formula = &e->exp_formula;
  if (const char *name = m.ocmodrfm_expense_miscval_name) {
    cmo_exp_miscval *mv = cm_expmiscvalp(deal, e, name, 0);
    if (!mv) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, "unknown MISCVAL name (%s) for expense (%s)", name,
                 cm_longname(&e->exp_name));
      return;
    }
    slot = mv->emv_no;
    formula = &mv->emv_formula;
  }
  // Without a formula there is nothing to wrap, and the modification is dropped, payments
  // included.
  if (!*formula) return;
  cm_drsf_restore_expr(deal, formula);
  cm_drsf_wrap_expr(deal, formula, cm_drsf_expense_wrapper_text(no, slot, *formula));
  std::vector<cm_drf_expense_row> &rows = entry.drf_expenses;
  if (rows.empty()) rows.resize(deal->items.cmo_max_expno + 1);
  if (no >= static_cast<int32_t>(rows.size())) rows.resize(no + 1);
  // The reference is taken only after the resizing above, which can move the rows.
  cm_drf_expense_row &row = rows[no];
  // Zero slots means a fresh row. A later modification of the same expense in this entry must keep
  // the formulas already stored. An expense with 2 MISCVALs gets 3 slots, its own formula being
  // slot 0.
  if (row.n_slots == 0) {
    row.n_slots = e->exp_nmiscvals + 1;
    row.formulas.resize(row.n_slots);
  }
  // A replacement that parses to NULL leaves the slot empty, and evaluation then passes over this
  // entry for it.
  if (m.ocmodrfm_expense_expr && slot < row.n_slots)
    row.formulas[slot].reset(cm_pars_expr_str(deal, m.ocmodrfm_expense_expr));
  row.n_payments = m.ocmodrfm_expense_n_payments;
  row.payments = m.ocmodrfm_expense_v_payments;
  if (cmo_addlx *x = cm_find_cmo_addlx(deal, e)) x->addlx_drfp = &entry;
}
