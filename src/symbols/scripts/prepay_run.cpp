// The run of a PREPAY script for one pool and the current period of its work record: the
// period's assumptions start from nothing (no prepayment, no loss, no delinquency), then the
// script's statements set what they name.
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"
#include "symbols/scripts/script_exec.h"
#include "symbols/scripts/script_prepay.h"

namespace {

// From the second period on, a loss type set earlier stays while the period's rates are zeroed.
void clear_period_losses(mb *block, int32_t p) {
  mb_work &w = *block->mb_workp;
  const mb_head &h = block->hd;
  if (block->mb_vdefault && h.mb_n_vdefault > 0)
    block->mb_vdefault[cm_prepay_period_entry(
        block, p, cm_prepay_usable_last(w.fx.w_last_default_idx, h.mb_n_vdefault))] = 0.0;
  if (block->mb_vseverity && h.mb_n_vseverity > 0)
    block->mb_vseverity[cm_prepay_period_entry(
        block, p, cm_prepay_usable_last(w.fx.w_last_severity_idx, h.mb_n_vseverity))] = 0.0;
  w.fx.w_def_rate = 0.0;
  w.fx.w_severity = 0.0;
}

} // namespace

void cm_eval_prepayscript(cmop deal, scrhdlp h, pool *pip, mb *block) {
  scrhdlp script = h ? h : deal->pps.primary_prepay_script;
  if (!script) return;
  // A script of another kind (one a caller installed) has no slots for the pool and its block.
  if (script->script_type != OCMO_SCRIPT_PREPAYMENT || script->args.size() < 2) {
    cm_errdief(deal, 0, "CM_EVAL_PREPAYSCRIPT: script %s is not a PREPAYMENT script",
               script->name);
    return;
  }
  if (!block || !block->mb_workp) {
    cm_errdie(deal, 0, nullptr, "CM_STORE_LOANCF: NULL mbp", nullptr, nullptr);
    return;
  }
  // This engine runs no PV_CLASS timeseries replay, so every period has its history and the
  // calculator's clean-up for periods without one is never due here.
  mb_work &w = *block->mb_workp;
  const int32_t p = w.fx.w_per;
  w.fx.w_smm = 0.0;
  if (p <= 1) {
    w.fx.w_def_type = 0;
    w.fx.w_recov_lag = 0;
    w.fx.w_balloon_ext = 0;
  } else {
    clear_period_losses(block, p);
  }
  if (const int32_t n = cm_prepay_delinq_length(deal); n > 0)
    deal->pps.vdelinq_rates[static_cast<size_t>(cm_prepay_period_entry(block, p, n))] = 0.0;
  deal->pps.do_scale = 1;
  script->args[0].v.p = pip;
  script->args[1].v.p = block;
  cm_exec_script(deal, script);
}
