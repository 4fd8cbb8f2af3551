// The wrappers of reset forecasts (see payment/forecasts/drs_forecast_info.h).
#include "payment/forecasts/drs_forecast_info.h"

#include "deal/items/deal_items.h"
#include "deal/items/triggers.h"
#include "parser/front/expr_eval.h"
#include "parser/front/expr_prepare.h"
#include "payment/forecasts/drs_forecast_text.h"
#include "symbols/functions/drsf_info.h"

namespace {

double wrapped_value(cmop deal, exprp wrapper) {
  const exprp wrapped = expr_get_origexpr(wrapper);
  return wrapped && wrapped != wrapper ? cm_eval_expr(deal, wrapped) : 0.0;
}

} // namespace

double cmo_eval_drsf_info(cmop deal, exprp wrapper, int32_t kind, int32_t number, int32_t) {
  if (kind == CMO_DRSF_TRIGGER_TARGETVAL) {
    const cmodrfp *found = nullptr;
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
  if (!wrapped || wrapped == wrapper) return;
  *slot = wrapped;
  expr_set_origexpr(wrapper, nullptr); // the wrapper no longer owns it
  free_expr_unlink(wrapper);
}

void cm_drsf_wrap_expr(cmop deal, exprp *slot, const std::string &text) {
  const exprp wrapper = cm_pars_expr_str(deal, text.c_str());
  if (!wrapper) return;
  expr_set_origexpr(wrapper, *slot);
  *slot = wrapper;
}

void cm_setup_drs_fcast_trigger(cmop deal, cmodrfp &entry, const ocmodrf_mod_trigger &m) {
  const int32_t no = m.ocmodrfm_trigger_trigno;
  cmo_trigger *t = cm_trigno_p(deal, no);
  if (!t || !t->trig_targetval_expr) return;
  exprp &target = t->trig_targetval_expr;
  cm_drsf_restore_expr(deal, &target);
  cm_drsf_wrap_expr(deal, &target, cm_drsf_trigger_wrapper_text(no, target));
  std::vector<double> &values = entry.drf_trig_targetvals;
  if (values.empty()) values.assign(deal->items.n_triggers + 1, CM_DRF_DBL_NA);
  if (no >= static_cast<int32_t>(values.size())) values.resize(no + 1, CM_DRF_DBL_NA);
  values[no] = m.ocmodrfm_trigger_targetval;
}
