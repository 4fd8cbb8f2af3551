// ocmo_use_bv_coll, ocmo_eval_sched_cashflows and ocmo_eval_ym_formula: the caller's switch of
// bond-value collateral, and the scheduled cash flows of one pool that its time-series
// prepayment callback may ask for.
#include "api/ocmo_bv_coll.h"

#include <cstring>

#include "api/foundation/entry_shell.h"
#include "api/handle/call_start.h"
#include "api/recorder/call_recorder.h"
#include "api/support/bv_switch.h"
#include "api/support/loancf_view.h"
#include "api/support/sched_cashflows.h"
#include "api/support/results_store.h"
#include "collateral/run/loancf_vects.h"
#include "collateral/run/run_setup.h"
#include "collateral/run/start_sched_wals.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/pools.h"
#include "deal/runstate/period_run_fields.h"
#include "deal/runstate/run_fields.h"
#include "deal/threads/assumption_holder.h"
#include "deal/threads/thread_access.h"
#include "deal/threads/thread_control.h"
#include "deal/threads/thread_fields.h"

const char OCMO_MSG_SCHED_NULL_POOL[] =
    " ocmo_eval_sched_cashflows(): incorrect POOL_INFO parameter = NULL";
const char OCMO_MSG_SCHED_OUTSIDE_CALLBACK[] =
    " ocmo_eval_sched_cashflows() could be called only within timeseries user's prepayment fcn ";
const char OCMO_MSG_SCHED_BAD_FLAGS[] =
    " ocmo_eval_sched_cashflows() called with bad fourth argument ";
const char OCMO_MSG_SCHED_NO_YMP[] =
    "Deal %.200s parsed with ocmomisc_altercollat.altc_include_prepaypenalty=%d (YMP=NO). Not "
    "allowed to use ocmo_eval_sched_cashflows() with OCMO_EVAL_SCHED_YM_FORMULA within "
    "prepayment function.";

namespace {

// The stage of a run's collateral phase, in which the caller's prepayment callback runs.
constexpr int32_t kCallbackStage = 3;
// The run kind of the class re-run (class forecasts and present values).
constexpr uint8_t kClassRerun = 2;
// No scheduled average life.
constexpr double kNoWal = 9999999.0;
// The yield-maintenance term code that needs the scheduled cash flows.
constexpr int32_t kRule78 = CMO_YM_RULE78;
// Prepayment-penalty settings that include yield maintenance.
constexpr int32_t kYmpIncluded = 8 | 256;

using use_bv_provider = void (*)(OCMO *, int32_t);

void use_bv_work(OCMO *h, int32_t bv_mode) {
  const bool recorded = isr_recording_active(h);
  if (recorded) isr_record_call(h, ISR_CALL_USE_BV_COLL, static_cast<void *>(h), bv_mode);
  cmop deal = h->ocmo_cmop;
  ocmo_invoke_call_start(nullptr, h, OCMOCALLSTART_USE_BV_COLL);
  cmoi_ith_scenario(deal, cm_run_scenario(deal), nullptr);
  cmoi_use_bv_coll(deal, bv_mode);
  // The run code reads the top handle's mode: it follows the deal's switch.
  h->ocmo_bv_coll_mode = cmoi_bv_coll_on(deal) ? 1 : 0;
  if (h->ocmo_run_stage != kCallbackStage)
    h->ocmo_collat_nmonths = h->ocmo_ncfper = cmo_setup_collat_cf(deal, 0);
  if (recorded) isr_record_end_call(h, ISR_CALL_USE_BV_COLL);
}

// The deal the pool is evaluated in: its own deal, or the calling thread's copy of it.
cmop evaluated_deal(OCMO *h, const pool *pip) {
  cmop deal = pip->pi_ocmop ? pip->pi_ocmop->ocmo_cmop : h->ocmo_cmop;
  cmop top = cm_thread_get_thread_top_cmop(deal);
  return top && top->th.worker_parent ? top : deal;
}

double current_balance(const pool *pip) {
  if (pip->pi_factor != 0.0 || pip->pi_category == CMO_POOL_CAT_CASH)
    return pip->pi_origbal * pip->pi_factor;
  return pip->pi_origbal;
}

// Flag 8: the pool's scheduled average life at the current collateral period.
void scheduled_wal(OCMO *h, pool *pip) {
  h->ocmot_wal_3 = kNoWal;
  if (pip->pi_wal_balance == 0.0) pip->pi_wal_balance = current_balance(pip);
  if (pip->pi_loanattrp || pip->pi_category == CMO_POOL_CAT_REVENUE ||
      pip->pi_category == CMO_POOL_CAT_CASH)
    return;
  cmop deal = h->ocmo_cmop;
  cmo_calc_start_sched_cf_wals_vect(deal, pip);
  const cmpiserv *s = pip->pi_cmpiservp;
  const int32_t per = deal->clock.collatper;
  if (s && s->cmpiserv_sched_wals && per >= 0 && per < CMO_SCHED_WALS_LEN)
    h->ocmot_wal_3 = s->cmpiserv_sched_wals[per];
}

// The caller's balloon-extension assumptions, lent to the evaluated deal for the evaluation.
class lent_balloon_extensions {
public:
  lent_balloon_extensions(cmop deal, const cfassum &cfa)
      : run_(deal->run), n_(run_.balloonext_table_n), table_(run_.balloonext_table),
        cur_(run_.balloonext_cur) {
    run_.balloonext_table_n = cfa.cfa_n_balloon_extensions;
    run_.balloonext_table = run_.balloonext_cur = cfa.cfa_vballoon_extensions;
  }
  ~lent_balloon_extensions() {
    run_.balloonext_table_n = n_;
    run_.balloonext_table = table_;
    run_.balloonext_cur = cur_;
  }
  lent_balloon_extensions(const lent_balloon_extensions &) = delete;
  lent_balloon_extensions &operator=(const lent_balloon_extensions &) = delete;

private:
  cmo_run_fields &run_;
  int32_t n_;
  const cfa_balloonext *table_, *cur_;
};

// On a thread of a threaded run, the thread's copy of the assumptions takes what the caller's
// callback has set in the handle's so far.
void refresh_thread_assumptions(cmop deal) {
  if (deal->thctrl && deal->thctrl->mode == CMOTH_MODE_CASHFLOW && cm_thread_bound_slot(deal))
    cm_threads_update_cmoth_cfassum_activep(deal, 0);
}

bool has_rule78_term(const ymp *ym) {
  if (!ym->ym_flags) return false;
  for (int32_t i = 1; i <= ym->ym_n; ++i)
    if (ym->ym_flags[i] == kRule78) return true;
  return false;
}

int32_t eval_work(OCMO *h, pool *pip, int32_t n_periods, int32_t flags) {
  cmop deal = h->ocmo_cmop;
  if (!pip) {
    cm_errdief(deal, 0, "%s", OCMO_MSG_SCHED_NULL_POOL);
    return 0;
  }
  cmop eval = evaluated_deal(h, pip);
  const bool rerun = cm_period_run(eval).posting.run_kind == kClassRerun;
  if (h->ocmo_run_stage != kCallbackStage && !rerun) {
    cm_errdief(deal, 0, "%s", OCMO_MSG_SCHED_OUTSIDE_CALLBACK);
    return 0;
  }
  if (flags == 0) {
    cm_errdief(deal, 0, "%s", OCMO_MSG_SCHED_BAD_FLAGS);
    return 0;
  }
  if (flags & OCMO_EVAL_SCHED_WAL) {
    scheduled_wal(h, pip);
    if (flags == OCMO_EVAL_SCHED_WAL) return 0;
  }
  const bool vects = (flags & OCMO_EVAL_SCHED_LOANCF_VECTS) != 0;
  ymp *ym = nullptr;
  if (flags & OCMO_EVAL_SCHED_YM_FORMULA) {
    ym = pip->pi_ymp;
    if (!ym && !vects) return 1;
    if (ym && !ym->ym_evaluated && !vects && !has_rule78_term(ym)) return 1;
  }
  if (rerun) return 0;
  if (ym && !(eval->include_prepaypenalty & kYmpIncluded)) {
    cm_errdief(deal, 0, OCMO_MSG_SCHED_NO_YMP, eval->deal_name.c_str(),
               eval->include_prepaypenalty);
    return 0;
  }
  mb *block = cm_thread_get_pool_mbp(deal);
  if (vects) {
    cmoenv *env = cm_thread_get_cmoenvp(deal);
    cm_alloc_loancf_vects_mbp(deal, block, env, 0, 1);
    cm_set_loancf_vects_mbp(h, deal, block, env);
  }
  refresh_thread_assumptions(deal);
  {
    const lent_balloon_extensions lent(eval, h->ocmo_cfassum);
    cmoi_eval_sched_cashflows(eval, pip, n_periods, ym, (flags & OCMO_EVAL_SCHED_SHARED_YM) ? 1 : 0);
  }
  // The flows stay in the deal's pool block; the handle's view shows this pool's.
  cmo_prepare_pool_cf(h, block, pip, 0);
  return 0;
}

} // namespace

extern "C" OCMO_API void ocmo_use_bv_coll(OCMO *ocmop, int32_t bv_mode) {
  const ocmo_entry_spec spec{"OCMO_USE_BV_COLL", "ocmo_use_bv_coll", ocmo_outsrc_rule::slot,
                             OUTSRC_USE_BV_COLL};
  ocmo_entry(
      ocmop, spec, [&] { use_bv_work(ocmop, bv_mode); },
      [&](ocmo_callback_fcn f) { reinterpret_cast<use_bv_provider>(f)(ocmop, bv_mode); });
}

extern "C" OCMO_API int ocmo_eval_sched_cashflows(OCMO *ocmop, pool *pool, int32_t n_periods,
                                                  int32_t sched_flags) {
  int32_t result = 0;
  const int rc = ocmo_entry(ocmop, "OCMO_EVAL_SCHED_CASHFLOWS", [&] {
    result = eval_work(ocmop, pool, n_periods, sched_flags);
  });
  return rc == 0 ? result : 0;
}

extern "C" OCMO_API int ocmo_eval_ym_formula(OCMO *ocmop, pool *pool, int32_t ym_shared) {
  const int32_t shared = OCMO_EVAL_SCHED_YM_FORMULA | OCMO_EVAL_SCHED_SHARED_YM;
  return ocmo_eval_sched_cashflows(ocmop, pool, 0,
                                   ym_shared == 1 ? shared : OCMO_EVAL_SCHED_YM_FORMULA);
}
