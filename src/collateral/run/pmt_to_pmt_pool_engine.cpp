// One collateral period of an ordinary pool in payment-by-payment mode (see
// collateral/run/pmt_to_pmt_pool_engine.h).
//
// The pool is converted into its own block on its first call, and every call goes on from the
// engine state that the block and the pool's work record hold. While the engine runs, the block
// works on the pool's work record and the pool's own pointer to it is detached (the hand-over),
// so that no service reaches the record twice. The features that later services provide
// (scheduled WAL vectors, saved child schedules of pools paid less often than monthly, balloon
// extensions, component pools, swap pools, prepayment penalties, define-variables of a period
// without pool period) raise "... is not supported yet" before the pool's period is run.
#include "collateral/run/pmt_to_pmt_pool_engine.h"

#include <atomic>

#include "collateral/calculator/conversions.h"
#include "collateral/calculator/payments.h"
#include "collateral/calculator/period_flow.h"
#include "collateral/calculator/period_tests.h"
#include "collateral/calculator/work_setup.h"
#include "collateral/conversion/arm_conversion.h"
#include "collateral/conversion/pool_to_block.h"
#include "collateral/conversion/prepay_penalties.h"
#include "collateral/groups/period_cleanup.h"
#include "collateral/groups/pool_periods.h"
#include "collateral/run/collat_definevars.h"
#include "collateral/run/group_delinq_marking.h"
#include "collateral/run/one_pool_run.h"
#include "collateral/run/override_assets.h"
#include "collateral/run/pmt_to_pmt_engines.h"
#include "collateral/run/pmt_to_pmt_work_handover.h"
#include "collateral/run/saved_child_sched.h"
#include "collateral/run/schedfactor_catchup.h"
#include "collateral/run/skip_group_run.h"
#include "collateral/run/start_sched_wals.h"
#include "deal/errors/entity_errors.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/errors/user_callback.h"
#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "deal/items/lookups.h"
#include "deal/items/pools.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/loan_work_balance.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/runstate/prepay_curves.h"
#include "deal/threads/thread_access.h"
#include "util/restore_on_exit.h"

const char CMO_MSG_PMT2PMT_NO_PREPAY_FCN[] =
    "Internal error: payment-to-payment period of pool %.200s without a prepayment function";

namespace {

std::atomic<cmo_pool_scenario_fcn> g_pool_scenario{nullptr};

constexpr double kPayDownTol = 0.01;
constexpr double kNoBalance = 1e-200;
constexpr uint8_t kDefaultUnitMask = 64; // a flag bit of the default-rate unit

// What one call works with.
struct engine_call {
  cmop deal;
  int32_t pool_no;
  pool *pip;
  mb *mbp;
  mb *smbp;
  int32_t period;
  bool skip_run = false;
  bool notional = false;
  bool use_saved = false; // the block runs from the pool's saved child schedule
};

// The in-pool-period flag, set for the length of the call.
struct in_pool_period {
  cmop deal;
  explicit in_pool_period(cmop d) : deal(d) { cm_collat_run(deal).pool_run_in_progress = 1; }
  ~in_pool_period() { cm_collat_run(deal).pool_run_in_progress = 0; }
  in_pool_period(const in_pool_period &) = delete;
  in_pool_period &operator=(const in_pool_period &) = delete;
};

bool is_bond_or_revenue(const pool *pip) {
  return pip->pi_bondp || pip->pi_category == CMO_POOL_CAT_REVENUE;
}

// The features of a pool's engine periods that later services provide; false after the seam
// was raised.
bool features_supported(const engine_call &c) {
  cmop deal = c.deal;
  const pool *pip = c.pip;
  const char *seam = nullptr, *name = pip->pi_pnum;
  const bool contracted = pip->pi_loanattrp && pip->pi_loanattrp->la_n_balloonext > 0;
  const cfassum *cfa = cm_active_cfassump(deal);
  if (c.period == 1 && !c.skip_run &&
           (contracted || (cfa && cfa->cfa_apply_contracted_balloon_extensions)))
    seam = "Balloon extensions cm_preprocess_poolcf_for_balloon_extension of pool";
  else if (pip->pi_component)
    seam = "Component pool cm_mb_calc_components_intrate of pool";
  else if (pip->pi_category == CMO_POOL_CAT_SWAP)
    seam = "Swap pool of a payment-by-payment period";
  else if (deal->coll.has_prepay_penalties || deal->coll.has_ym_penalty)
    seam = "Prepayment penalties of a payment-by-payment period of pool";
  if (!seam && !cm_collat_run(deal).cmo_pmt_prepay_fcn) {
    // The mode always comes with its function; a deal marked without one has no speed to ask.
    cm_errdief(deal, 0, CMO_MSG_PMT2PMT_NO_PREPAY_FCN, name);
    return false;
  }
  if (!seam) return true;
  cm_not_supported(deal, seam, name);
  return false;
}

// The pool's first call gives an ordinary loan of a deal that uses the collateral WAL-principal
// item its scheduled-WAL vector, then converts the pool into its block.
void convert(engine_call &c) {
  cmop deal = c.deal;
  mb *b = c.mbp;
  const pool *pip = c.pip;
  if (cm_pool_weighs_sched_wals(deal, pip)) cmo_calc_start_sched_cf_wals_vect(deal, c.pip);
  cm_pi_to_mbs(deal, c.pip, b);
  b->hd.mb_arm_nrates = 0;
  if (c.pip->pi_armp) cmo_pi_to_mbs_arm(deal, c.pip, b, 0, 0);
  if (c.use_saved) cm_set_mbs_to_use_saved_scheduled(deal, c.pip, b);
  b->mb_vbalance[0] = b->hd.mb_balance;
  if (b->mb_vperforming_bal) b->mb_vperforming_bal[0] = b->hd.mb_balance;
  if (c.skip_run && c.notional) b->hd.mb_prin_pct = 0.0;
}

// Period 1: the pool's work record set up from its block.
void set_up_work(engine_call &c) {
  cmop deal = c.deal;
  if (!c.pip->run.pi_workp || (deal->run.cmo_credit_deal && !c.skip_run))
    cm_malloc_pi_mb_workp(deal, c.pip);
  cm_pool_work_handover h(c.mbp, c.pip);
  cmbs_init_workp(c.mbp, h.w);
  c.mbp->hd.mb_ready = 0;
  const uint8_t unit = c.mbp->hd.mb_def_type & ~kDefaultUnitMask;
  if (unit == 7 || unit == 8) cm_set_group_delinq_on_default_used(deal, c.pip);
}

// The work record's balance as the block's balance and performing balance of period q.
void post_standing(mb *block, int32_t q, const mb_work &w) {
  block->mb_vbalance[q] = w.fx.w_balance;
  if (block->mb_vperforming_bal) block->mb_vperforming_bal[q] = w.fx.w_balance;
}

// The standing balance of the period, which the group posting adds when no engine period
// fills the cell. The cell is emptied only once the loan has ended, as a whole run empties the
// cells after its pay-off: while it runs, the calculator has already put the recoveries of
// earlier defaults into the cells of their later periods. A block on collateral periods apart
// from the pool's own is filled afresh by the shift, so its cell is emptied every period, and in
// period 1 its period 0 opens at the same balance.
void standing_balances(engine_call &c, const mb_work &w, bool ended) {
  const bool apart = c.smbp != c.mbp;
  for (int32_t q : {c.period, 0}) {
    if (q == 0 && !(apart && c.period == 1)) break;
    if (c.use_saved && apart) cm_cleanup_mb_1per(c.deal, c.mbp, q);
    if (ended || apart) cm_cleanup_mb_1per(c.deal, c.smbp, q);
    post_standing(c.smbp, q, w);
    // A saved-schedule replay reads its opening balance from the pool's own block.
    if (q == 0 && c.use_saved && apart) post_standing(c.mbp, 0, w);
  }
}

// The calendar month of pool period `next`, which lies `next - period` months from the deal's
// month of the collateral period.
int32_t month_of(cmop deal, int32_t next, int32_t period) {
  const int32_t m = deal->pmt2pmt_cal_month + (next - period);
  return m < 1 ? 12 : (m > 12 ? 1 : m);
}

// The speed of pool period `next` as a monthly rate.
double period_speed(engine_call &c, int32_t next) {
  if (is_bond_or_revenue(c.pip)) return 0.0;
  if (c.skip_run) return 1.0;
  cmop deal = c.deal;
  const auto fcn = reinterpret_cast<cmo_pmt_prepay_call>(cm_collat_run(deal).cmo_pmt_prepay_fcn);
  OCMO *handle = cm_thread_get_matriarch_cmop(deal)->ocmop;
  const int32_t month = month_of(deal, next, c.period);
  double s = 0.0;
  cm_call_user_callback(deal, [&] { s = fcn(handle, c.pip, c.pool_no, next, month, 0); });
  return s;
}

void pool_scenario(engine_call &c) {
  if (cmo_pool_scenario_fcn fcn = g_pool_scenario.load()) {
    fcn(c.deal, c.pip, c.mbp);
    return;
  }
  cm_not_supported(c.deal, "Per-pool scenario settings", "cm_set_loan_misc_scenario_info_for_poolcf");
}

// The period's speed reaches the block and the work record: the block's unit becomes a monthly
// rate (which the set-up of the first engine period converts), the work record's rate the same.
void apply_speed(engine_call &c, mb_work &w, double s, int32_t next) {
  mb_head &h = c.mbp->hd;
  if (next < 2) {
    if (!c.skip_run) pool_scenario(c);
    h.mb_ready = 1;
  } else {
    h.mb_ready = 0;
  }
  if (c.pip->pi_ymp) cm_pi_to_mbs_ym(c.deal, c.pip, c.mbp);
  h.mb_prp_type = CMBS_PRP_SMM;
  h.mb_prp_vlen = 0;
  h.mb_prp_rate = s * 100.0;
  w.fx.w_prp_rate = s * 100.0;
  w.fx.w_smm = s;
}

// One engine period; true when the loan ended (before or in it): its cells are then emptied
// again, as a whole run leaves the cells after its pay-off.
bool engine_period(engine_call &c, mb_work &w, int32_t next) {
  cmop deal = c.deal;
  mb *b = c.mbp;
  if (c.pip->pi_armp) cmo_pi_to_mbs_arm(deal, c.pip, b, 0, next);
  const double s = period_speed(c, next);
  apply_speed(c, w, s, next);
  b->hd.mb_end_bal = 0.0;
  int32_t rc = 0;
  {
    cm_pool_work_handover h(b, c.pip);
    rc = cmbs_calcflow_one_per(b);
  }
  b->hd.mb_ready = 0;
  if (b->hd.mb_end_bal > kPayDownTol)
    cm_graded_errdief(deal, 12, CMO_MSG_POOL_NO_PAYDOWN, deal->deal_name.c_str(), c.pip->pi_pnum,
                      b->hd.mb_end_bal);
  if (rc == 0) return false;
  if (rc != CMBS_PER_ENDED)
    cm_not_supported(deal, "Loan calculator period result of pool", c.pip->pi_pnum);
  return true;
}

// A collateral period that falls on no pool period moves define-variables on, which later
// services provide.
void no_engine_period(engine_call &c) {
  if (cm_has_collat_definevars(c.deal))
    cm_not_supported(c.deal, "Define-variables of a collateral period without pool period",
                     "cm_shift_mb_definevars");
}

// Non-performing amounts and carries below it no longer keep a pool running.
constexpr double kActiveAmount = 0.005;
constexpr int8_t kForRefOnly = 1, kShort = 2; // the position kinds of a servicing record

// Whether the pool's group is marked paid down while the pool still has cash to come: nothing
// of its balance is left, or it carries arrears, a student loan, or a SHORT or FOR_REF_ONLY
// position. The work record keeps no pending words or carried-amount pair of its own.
bool marks_paid_down(const engine_call &c, const mb_work &w) {
  if (w.fx.w_balance + cm_work_nonpbal(w.fx) < kNoBalance) return true;
  const cmpiserv *s = c.pip->pi_cmpiservp;
  if (!s) return false;
  if (s->cmpiserv_arrearagep || s->cmpiserv_pistlp) return true;
  return c.deal->coll.collat_adjust && (s->cmpiserv_ref_kind == kForRefOnly || s->cmpiserv_ref_kind == kShort);
}

// The pool still has cash to come: a performing balance, non-performing amounts still to be
// recovered, or a coupon period not yet settled. Its group runs on into the next period.
void mark_active(engine_call &c, mb_work &w) {
  group *g = cm_resolve_groupno(c.deal, c.pip->pi_groupno);
  if (!g) {
    cm_group_errdieno(c.deal, c.pip->pi_groupno);
    return;
  }
  int32_t pending = 1;
  const bool active = w.fx.w_balance > kNoBalance || w.fx.w_def_bal[0] >= kActiveAmount ||
                      w.fx.w_def_bal[1] >= kActiveAmount || cm_pmt2pmt_pipeline_pending(w.fx) ||
                      mbs_maybe_cf_endcoup(c.mbp, &w, w.fx.w_per + 1, &pending, nullptr, nullptr,
                                           nullptr) == 0;
  if (!active) return;
  g->gp_last_cf_per = c.period + 1;
  if (pending && marks_paid_down(c, w)) g->gp_paiddown = 1;
}

} // namespace

void cm_set_pmt2pmt_pool_scenario_fcn(cmo_pool_scenario_fcn fcn) { g_pool_scenario = fcn; }

bool cm_pmt2pmt_pipeline_pending(const mb_work_fixed &f) {
  return f.w_pipe_def >= kActiveAmount || f.w_pipe_def2 >= kActiveAmount ||
         f.w_pipe_def3 >= kActiveAmount || f.w_pipe_def4 >= kActiveAmount;
}

namespace {

// What a call on the pool's engine works with, and whether the pool's group is skipped.
engine_call call_of(cmop deal, int32_t pool_no, pool *pip, mb *mbp, mb *smbp, int32_t period) {
  engine_call c{deal, pool_no, pip, mbp, smbp, period};
  int32_t notional = pip->pi_pct == 0.0 ? 1 : 0;
  c.skip_run = cm_need_run_100smm_for_skip_group(deal, pip, &notional) != 0;
  c.notional = notional != 0;
  return c;
}

// The pool's engine made for its first engine period: its block converted from the pool and
// its work record set up.
void start(engine_call &c, cmo_pmt2pmt_engine &e) {
  convert(c);
  set_up_work(c);
  e.end_per = -1;
}

} // namespace

bool cm_pmt2pmt_start_engine(cmop deal, pool *pip, int32_t pool_no, int32_t period) {
  in_pool_period flag(deal);
  cmo_pmt2pmt_engine &e = cm_pmt2pmt_engine(deal, pip, true);
  // The features are those of the pool's first engine period.
  engine_call c = call_of(deal, pool_no, pip, e.block, e.block, 1);
  if (!features_supported(c)) return false;
  c.period = period;
  start(c, e);
  // A side run: the loan's period ends leave no trace in the groups, the shifted block or the
  // define-variables.
  const cm_restore_on_exit<uint8_t> quiet(cm_collat_run(deal).side_run, 1);
  mb_work &w = *pip->run.pi_workp;
  while (cm_pool_per_to_coll_per(deal, pip, w.fx.w_per + 1, nullptr, 0) <= period) {
    const int32_t cur = w.fx.w_per;
    if (!engine_period(c, w, cur + 1)) continue;
    cm_cleanup_mb_1per(deal, e.block, cur + 1);
    w.fx.w_per = static_cast<int16_t>(cur);
    e.end_per = cur;
    break;
  }
  return true;
}

bool cm_pmt2pmt_restart_engine(cmop deal, pool *pip, int32_t pool_no, int32_t period) {
  // Refused before the ended engine is dropped. An adjustable rate would take its reset state
  // from the first period, and a payment counted down between payments its first period's count.
  const mb *ended = cm_pmt2pmt_engine(deal, pip, false).block;
  if (pip->pi_armp || (ended && ended->hd.mb_pay_freq != 12)) {
    cm_not_supported(deal, "Restarting a paid-down adjustable-rate or non-monthly pool",
                     pip->pi_pnum);
    return false;
  }
  in_pool_period flag(deal);
  cmo_pmt2pmt_engine &e = cm_pmt2pmt_engine(deal, pip, true);
  engine_call c = call_of(deal, pool_no, pip, e.block, e.block, 1);
  if (!features_supported(c)) return false;
  c.period = period;
  // The loan is set up from the pool's face and factor, as in the run's first period.
  pip->pi_curbal = cm_pool_first_balance(pip);
  start(c, e);
  // What the loan's first engine period would do before it runs: the scenario's settings
  // reach the block and the work record is set up from it. Each period sets its own speed.
  mb_work &w = *pip->run.pi_workp;
  apply_speed(c, w, 0.0, 1);
  if (cmbs_init_workp(e.block, &w) != 0) {
    cm_not_supported(deal, "Loan calculator set-up at a restart of pool", pip->pi_pnum);
    return false;
  }
  e.block->hd.mb_ready = 0;
  // The calculator reads the loan's age and remaining term from its period: standing at the
  // restart period, the loan has aged by it, and its next period reads the scenario there.
  w.fx.w_per = static_cast<int16_t>(period + 1);
  // The level payment made again for the payments left from the next period on.
  w.fx.w_pmt = cmbs__calc_pi_more(&w, CMBS_CALC_INTEREST, 0, 0, 0);
  w.fx.w_per = static_cast<int16_t>(period);
  post_standing(e.block, period, w);
  return true;
}

bool cm_pmt_to_pmt_pip_cf_pool(cmop deal, int32_t pool_no, pool *pip, mb *mbp, mb *smbp,
                               int32_t period, int32_t use_saved, int32_t *first, int32_t *last,
                               int32_t) {
  in_pool_period flag(deal);
  engine_call c = call_of(deal, pool_no, pip, mbp, smbp, period);
  c.use_saved = use_saved != 0;
  if (!features_supported(c)) return true;
  cmo_pmt2pmt_engine &e = cm_pmt2pmt_engine(deal, pip, false);
  if (period == 1) start(c, e);
  mb_work &w = *pip->run.pi_workp;
  standing_balances(c, w, e.end_per >= 0);
  *first = *last = w.fx.w_per;
  if (e.end_per >= 0) return true;
  int32_t ended_at = -1;
  bool ran = false;
  while (cm_pool_per_to_coll_per(deal, pip, w.fx.w_per + 1, nullptr, 0) <= period) {
    ran = true;
    const int32_t cur = w.fx.w_per;
    const bool ended = engine_period(c, w, cur + 1);
    *last = w.fx.w_per;
    if (!ended) continue;
    cm_cleanup_mb_1per(deal, mbp, cur + 1);
    w.fx.w_per = static_cast<int16_t>(cur);
    e.end_per = cur;
    *last = ended_at = cur;
    // The pool's last period closes its shift: the balances carry to its collateral period's end.
    if (deal->run.pool_to_coll_shift && cur != *first) {
      cm_pool_work_handover h(mbp, pip);
      cm_shift_poolmb_cf(deal, pip, mbp, smbp, cur, 1, 0, nullptr, 0);
    }
    break;
  }
  if (!ran) no_engine_period(c);
  if (w.fx.w_per < w.fx.w_nper && ended_at < 0) mark_active(c, w);
  if (period == 1 && pip->pi_schedfactor_face >= 0.0005) cm_schedfactor_poolcf(deal, pip, smbp);
  return ended_at >= 0 && ended_at == *first;
}
