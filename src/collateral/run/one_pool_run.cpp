// The collateral run of one pool (see collateral/run/one_pool_run.h).
//
// The pool is converted into its engine block, projected from its source, scaled by the deal's
// shares, moved onto collateral periods, redeemed at the deal's termination and posted into its
// groups. The pool-by-pool features that need later services raise "... is not supported yet"
// before any cash flow is posted.
#include "collateral/run/one_pool_run.h"

#include <algorithm>
#include <cmath>

#include "collateral/calculator/calcflows.h"
#include "collateral/calculator/conversions.h"
#include "collateral/conversion/arm_conversion.h"
#include "collateral/conversion/pool_to_block.h"
#include "collateral/conversion/prepay_penalties.h"
#include "collateral/groups/period_cleanup.h"
#include "collateral/groups/pool_drivers.h"
#include "collateral/groups/pool_periods.h"
#include "collateral/groups/pool_terms.h"
#include "collateral/run/cash_collateral.h"
#include "collateral/run/collat_definevars.h"
#include "collateral/run/child_runs.h"
#include "collateral/run/deal_curbal.h"
#include "collateral/run/group_delinq_marking.h"
#include "collateral/run/loancf_vects.h"
#include "collateral/run/override_assets.h"
#include "collateral/run/pool_handover.h"
#include "collateral/run/pool_workers.h"
#include "collateral/run/redemption.h"
#include "collateral/run/reremic_collat_wp.h"
#include "collateral/run/saved_child_sched.h"
#include "collateral/run/schedfactor_catchup.h"
#include "collateral/run/skip_group_run.h"
#include "collateral/run/start_sched_wals.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/errors/user_callback.h"
#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "deal/items/pools.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/engine_services.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/runstate/prepay_curves.h"
#include "deal/threads/thread_access.h"
#include "deal/threads/thread_control.h"
#include "symbols/functions/stdvar_eval.h"
#include "util/error_record.h"

const char CMO_MSG_POOL_NO_PAYDOWN[] =
    "Deal %.200s Pool %.200s does not pay down. Balance left at maturity = %.2f";
const char CMO_MSG_POOL_BEYOND_VECTSIZE[] =
    "Internal error: Deal %.200s Pool %.200s CF goes beyond max_cf_vectsize %d ";
const char CMO_MSG_SAVED_SCHED_WITH_OVERRIDE[] =
    "cfa_reremic_cfs_special=OCMORCFS_USE_SAVED_SCHEDULED mode is incompatible with "
    "ocmo_override_pool_cf_fcn";

namespace {

constexpr double kWholeShare = 0.99999999; // a principal share below it scales the pool
constexpr double kShareTol = 1e-8;         // an interest share this close to 1 is whole
constexpr double kPayDownTol = 0.01;
constexpr int32_t kBondDataDeal = 6;       // a deal made from a bond-data record
constexpr uint8_t kDefaultUnitMask = 64;   // a flag bit of the default-rate unit
constexpr int32_t kRunModeClassPv = 2;     // the run values a class's present value

const OCMO *top_handle(cmop deal) { return cm_thread_get_matriarch_cmop(deal)->ocmop; }

// What one call works with; the pool's and the deal's fields it changes for the call are put
// back by `restore_pool`.
struct one_pool {
  cmop deal;
  pool *pip;
  mb *mbp;
  mb *shifted = nullptr; // the block on collateral periods; mbp itself without shifting
  int32_t ith = 0;
  double pshare = 1.0, ishare = 1.0;
  bool io = false;
  bool notional = false; // the child's flows carry their own notional balance
  bool skip = false;     // 100 % SMM run of a skipped group's pool
  bool saved = false;    // a child-backed pool runs from its saved child schedule
  bool saved_sched = false; // the pool has a saved schedule the run is to run from
  bool redeemed = false;
  int32_t r = 0;   // the first redemption call's period
  double price = 1.0;
  cm_redeem_work work{};
  int32_t a = 0, b = 0; // the pre-redemption periods handed to the host's hook
};

// The pool's current balance from its factor.
void current_balance(pool *pip) {
  const bool cash = pip->pi_category == CMO_POOL_CAT_CASH;
  pip->pi_curbal = pip->pi_factor != 0.0 || cash ? pip->pi_origbal * pip->pi_factor : pip->pi_origbal;
}

// The deal's principal and interest shares of the pool.
void shares(one_pool &s) {
  if (cm_is_pseudo_pool(s.pip)) return;
  s.pshare = s.pip->pi_pct * 0.01;
  s.ishare = s.pip->pi_int_pct * 0.01;
  s.io = s.pshare <= 0.0;
  s.work.io = s.io;
}

bool uses_bv_collateral(cmop deal) {
  const OCMO *h = top_handle(deal);
  return h && h->ocmo_bv_coll_mode != 0;
}

ocmo_override_pool_cf_t override_fcn(cmop deal);

// The pool of a skipped group that still runs (at 100 % SMM, as a plain loan: its
// child reference is set aside for the call), and the saved-schedule mode, in which a
// child-backed pool with a saved schedule runs as its own loan (its child reference set aside
// too). The host's override pool function cannot take such a pool: that is a fatal error.
bool special_modes(one_pool &s) {
  int32_t io = 0;
  if (cm_need_run_100smm_for_skip_group(s.deal, s.pip, &io)) {
    s.skip = true;
    if (io) s.io = true;
    s.pip->pi_cmop = nullptr;
  }
  s.saved_sched = cm_runs_saved_child_sched(s.deal, s.pip);
  if (!s.pip->pi_cmop || !s.saved_sched) return true;
  s.saved = true;
  s.pip->pi_cmop = nullptr;
  if (override_fcn(s.deal)) {
    cm_errdief(s.deal, 0, CMO_MSG_SAVED_SCHED_WITH_OVERRIDE);
    return false;
  }
  return true;
}

// In saved-schedule mode the engine block runs from the saved schedule, whose amounts are the
// pool's share already, on periods cleared of anything before.
void use_saved_schedule(one_pool &s) {
  if (!s.saved) return;
  cm_set_mbs_to_use_saved_scheduled(s.deal, s.pip, s.mbp);
  if (s.pshare > 0.0) s.pshare = 1.0;
  if (s.ishare > 0.0) s.ishare = 1.0;
  for (int32_t p = 0; p <= s.deal->vect_len; ++p) cm_cleanup_mb_1per(s.deal, s.mbp, p);
}

int32_t stored_term(cmop deal, const pool *pip) {
  return uses_bv_collateral(deal) ? pip->pi_bv_remterm : pip->pi_remterm;
}

// The penalty record of the run starts empty (its own length: the record is sized by
// its schedule, not by the deal's vectors).
void clear_penalties(const pool *pip) {
  const ymp *y = pip->pi_ymp;
  if (y && y->ym_vym) std::fill(y->ym_vym, y->ym_vym + std::max(y->ym_n, 1) + 1, 0.0);
}

void clear_period0(cmop deal, mb *block) { cm_cleanup_mb_1per(deal, block, 0); }

// Calls a caller's function inside the host call-out bracket; an error the host raised with
// ocmo_raise_errdie is raised in the deal afterwards.
template <class Call> void host_call(cmop deal, Call &&call) {
  cm_call_user_callback(deal, std::forward<Call>(call));
}

// The block's speed settings that the 100 % SMM run of a skipped group's pool replaces.
struct speed_settings {
  uint8_t type;
  double rate;
  int32_t vlen;
};

// In skip mode a single monthly mortality of 100 % pays the pool off at once; an
// interest-only pool also earns no coupon (that change is kept).
speed_settings pay_off_at_once(one_pool &s) {
  mb_head &h = s.mbp->hd;
  const speed_settings saved{h.mb_prp_type, h.mb_prp_rate, h.mb_prp_vlen};
  h.mb_prp_type = CMBS_PRP_SMM;
  h.mb_prp_rate = 100.0;
  h.mb_prp_vlen = 0;
  if (s.io) h.mb_coupon = 0.0;
  return saved;
}

void restore_speed(one_pool &s, const speed_settings &v) {
  mb_head &h = s.mbp->hd;
  h.mb_prp_type = v.type;
  h.mb_prp_rate = v.rate;
  h.mb_prp_vlen = v.vlen;
}

// Otherwise the caller's speed function for an ordinary pool with a balance.
void call_speed_fcn(one_pool &s, cmo_pool_speed_fcn fcn) {
  const pool *pip = s.pip;
  if (!fcn || pip->pi_bondp || pip->pi_category == CMO_POOL_CAT_REVENUE || pip->pi_curbal <= 0.0)
    return;
  void *handle = s.deal->run.class_pv_mode == kRunModeClassPv ? static_cast<void *>(s.deal)
                                                  : const_cast<OCMO *>(top_handle(s.deal));
  host_call(s.deal, [&] { fcn(handle, s.mbp, pip->pi_agency, s.ith, s.pip, 0); });
  int32_t zero = 0;
  if (!s.mbp->hd.mb_user_1per_fcn) cm_check_to_setup_mb_user_1per_fcn(s.deal, s.pip, s.mbp, &zero);
}

// The scheduled-WAL vector a WAL-principal deal weighs, and the features of an engine run that
// later services provide.
bool engine_features_supported(one_pool &s) {
  pool *pip = s.pip;
  if (cm_pool_weighs_sched_wals(s.deal, pip)) cmo_calc_start_sched_cf_wals_vect(s.deal, pip);
  const cfassum *cfa = cm_active_cfassump(s.deal);
  const bool contracted = pip->pi_loanattrp && pip->pi_loanattrp->la_n_balloonext > 0;
  if (!s.skip && (contracted || (cfa && cfa->cfa_apply_contracted_balloon_extensions)))
    return cm_not_supported(s.deal,
                            "Balloon extensions cm_preprocess_poolcf_for_balloon_extension of pool",
                            pip->pi_pnum) != 0;
  return true;
}

// The projection to the run's horizon, when it has one, else to the end of the vectors.
int32_t project(one_pool &s, int32_t n) {
  const cmo_collat_run &run = cm_collat_run(s.deal);
  const int32_t limit = run.horizon_limited ? run.run_lastper : s.deal->vect_len + 1;
  return cm_project_pool_block(s.deal, s.pip, s.mbp, n, limit);
}

// The pool's periods onto collateral periods, in the deal's shifted block. The per-period loan
// callback moves each period as it closes; an engine run without it is moved here, period by
// period, before the final call closes the shift.
int32_t shift_periods(one_pool &s, int32_t n) {
  if (!s.deal->run.pool_to_coll_shift || n <= 0) return n;
  if (!s.mbp->hd.mb_user_1per_fcn)
    for (int32_t p = 1; p <= n; ++p)
      cm_shift_poolmb_cf(s.deal, s.pip, s.mbp, s.shifted, p, 0, 0, nullptr, 0);
  cm_shift_poolmb_cf(s.deal, s.pip, s.mbp, s.shifted, n, 1, 0, nullptr, 0);
  return std::max(cm_pool_per_to_coll_per(s.deal, s.pip, n, nullptr, 0), 1);
}

// A pool that does not pay down and a projection past the vectors are
// reported (graded); the count is held to the vectors in every case.
int32_t checked_count(one_pool &s, int32_t n, bool engine) {
  cmop deal = s.deal;
  if (engine && s.mbp->hd.mb_end_bal > kPayDownTol)
    cm_graded_errdief(deal, 12, CMO_MSG_POOL_NO_PAYDOWN, deal->deal_name.c_str(), s.pip->pi_pnum,
                      s.mbp->hd.mb_end_bal);
  if (n >= deal->vect_len + 1) {
    cm_graded_errdief(deal, 1, CMO_MSG_POOL_BEYOND_VECTSIZE, deal->deal_name.c_str(),
                      s.pip->pi_pnum, deal->vect_len);
    n = deal->vect_len;
  }
  return n;
}

// The loan calculator's road (cash collateral and bond data included).
int32_t engine_road(one_pool &s, cmo_pool_speed_fcn fcn, int32_t n) {
  if (!engine_features_supported(s)) return 0;
  cmo_collat_run &run = cm_collat_run(s.deal);
  s.mbp->hd.mb_ready = 1;
  run.pool_run_in_progress = 1;
  s.mbp->hd.mb_arm_nrates = 0;
  if (s.pip->pi_armp) cmo_pi_to_mbs_arm(s.deal, s.pip, s.mbp, 1, 0);
  if (s.pip->pi_ymp) cm_pi_to_mbs_ym(s.deal, s.pip, s.mbp);
  speed_settings saved{};
  if (s.skip)
    saved = pay_off_at_once(s);
  else
    call_speed_fcn(s, fcn);
  n = project(s, n);
  if (s.skip) restore_speed(s, saved);
  const bool engine = s.deal->master_kind != kBondDataDeal && s.pip->pi_category != CMO_POOL_CAT_CASH;
  if (engine) n = shift_periods(s, n);
  n = checked_count(s, n, engine);
  if (s.pip->pi_schedfactor_face >= 0.0005) cm_schedfactor_poolcf(s.deal, s.pip, s.shifted);
  run.pool_run_in_progress = 0;
  return n;
}

// A pool without a balance has nothing to post (-1 returned: go straight to the end);
// a negative balance of a cent or more is paid back as principal in period 1.
int32_t no_balance_road(one_pool &s) {
  const double bal = s.pip->pi_curbal;
  if (bal > -kPayDownTol) {
    s.mbp->hd.mb_last_cf_per = 0;
    return -1;
  }
  cm_cleanup_mb_1per(s.deal, s.mbp, 0);
  cm_cleanup_mb_1per(s.deal, s.mbp, 1);
  s.mbp->mb_vbalance[0] = bal;
  s.mbp->mb_vprincipal[1] = bal;
  s.mbp->mb_vcashflow[1] = bal;
  return 1;
}

// The caller's override pool function fills the block.
int32_t host_road(one_pool &s, ocmo_override_pool_cf_t fcn, int32_t n) {
  mb *b = s.mbp;
  b->mb_vbalance[0] = s.pip->pi_curbal;
  b->hd.mb_last_cf_per = static_cast<int16_t>(n);
  const int32_t month = cm_collat_run(s.deal).ovrd_base_month;
  OCMO *h = const_cast<OCMO *>(top_handle(s.deal));
  int32_t got = 0; // a host error that an error trap takes leaves nothing to post
  host_call(s.deal, [&] {
    got = fcn(h, s.pip, s.ith, month, b->mb_vprincipal, b->mb_vinterest, b->mb_vcashflow,
              b->mb_vbalance, 0, 0);
  });
  got = std::clamp(got, 0, s.deal->vect_len);
  b->hd.mb_last_cf_per = static_cast<int16_t>(got);
  return got;
}

void scale(double *v, int32_t last, double f) {
  if (!v) return;
  for (int32_t p = 0; p <= last; ++p) v[p] *= f;
}

// The host road: the deal's shares of the host's principal and interest.
void apply_shares(one_pool &s, int32_t n) {
  mb *b = s.mbp;
  const bool princ = s.pshare < kWholeShare, inter = std::fabs(s.ishare - 1.0) > kShareTol;
  if (princ)
    for (double *v : {b->mb_vprincipal, b->mb_vschedprincipal, b->mb_vlossprincipal, b->mb_vrecovprincipal})
      scale(v, n, s.pshare);
  if (inter)
    for (double *v : {b->mb_vinterest, b->mb_voptimalinterest, b->mb_voptimalinterest_premod,
                      b->mb_vprepaypenalty, b->mb_vprepaypenalty_points, b->mb_vlossinterest})
      scale(v, n, s.ishare);
  if (princ || inter)
    for (int32_t p = 0; p <= n; ++p) b->mb_vcashflow[p] = b->mb_vprincipal[p] + b->mb_vinterest[p];
}

// The balance a redemption of `b` sells: the notional balance of a pool held for its interest
// on a child tranche's notional, else the ordinary balance.
double *redeemed_balance(const one_pool &s, mb *b) {
  return s.notional ? b->mb_vnotional : b->mb_vbalance;
}

// The price of the collateral at termination: nothing for an interest-only pool, the deal's
// redemption price variable for the pool at termination period `n`, in percent, when the deal
// has one, else par.
double redemption_price(one_pool &s, int32_t n) {
  if (s.io) return 0.0;
  const int32_t var = cm_collat_run(s.deal).redeem_price_stdvar;
  if (var < 1) return 1.0;
  return cm_eval_stdvar(s.deal, var, n, s.pip) / 100.0;
}

int32_t termination_kind(cmop deal) {
  return deal->clock.terminate_bal_flag ? CMO_REDEEM_AT_START : CMO_REDEEM_AT_END;
}

// The engine's balances are the whole pool's until balance_share takes the deal's share of
// them: the deal sells only what it holds. The sale is linear in the balances (performing,
// defaulted, expected recovery alike), so the share of the whole pool's sale is the sale of the
// share.
void take_share_of_sale(one_pool &s) {
  if (s.pshare >= kWholeShare) return;
  s.shifted->mb_redemption_value *= s.pshare;
  s.work.def_bal *= s.pshare;
  s.work.def_proceeds *= s.pshare;
}

// Termination inside the pool's periods cuts it there and values what is left. The
// termination period is a deal period; the pool's cells count from the run's first period.
int32_t terminate(one_pool &s, int32_t n) {
  cmop deal = s.deal;
  const int32_t t = deal->clock.terminate_per - (std::max(deal->clock.startper, 1) - 1);
  if (deal->clock.optredeem_per != 0 || deal->clock.terminate_date <= 0 ||
      cm_is_pseudo_pool(s.pip) || t <= 0 || t > n)
    return n;
  n = t;
  s.r = n;
  if (s.shifted == s.mbp && cm_pool_per_to_coll_per(deal, s.pip, n, nullptr, 0) > n) s.r = n - 1;
  s.price = redemption_price(s, n);
  s.work.workp = s.shifted->mb_workp;
  cm_redeem_collat(deal, s.pip, s.shifted, redeemed_balance(s, s.shifted), s.r, s.price,
                   termination_kind(deal), 0, &s.work);
  take_share_of_sale(s);
  s.redeemed = true;
  return n;
}

// An interest-only pool carries its balance times the interest share as notional; an
// ordinary pool carries none. Flows that carry their own notional keep it, at the deal's
// interest share.
void notional(one_pool &s, int32_t m0) {
  cmop deal = s.deal;
  mb *b = s.shifted;
  if (s.notional) {
    if (std::fabs(s.ishare - 1.0) <= kShareTol) return;
    scale(b->mb_vnotional, m0, s.ishare);
    if (s.mbp != b) scale(s.mbp->mb_vnotional, s.mbp->hd.mb_last_cf_per, s.ishare);
    return;
  }
  if (!s.io) {
    if (cm_is_pseudo_pool(s.pip)) return;
    cmo_release(deal, b->mb_vnotional);
    if (s.mbp != b) cmo_release(deal, s.mbp->mb_vnotional);
    return;
  }
  if (!b->mb_vnotional) b->mb_vnotional = cmo_alloc_vector<double>(deal, b->hd.mb_vectsize + CMO_VECT_TAIL);
  for (int32_t p = 0; p <= m0; ++p) b->mb_vnotional[p] = b->mb_vbalance[p] * s.ishare;
}

// The deal holds its principal share of the balances.
void balance_share(one_pool &s, int32_t m0) {
  if (s.pshare >= kWholeShare || cm_is_pseudo_pool(s.pip)) return;
  for (mb *b : {s.shifted, s.mbp}) {
    const int32_t last = b == s.shifted ? m0 : b->hd.mb_last_cf_per;
    scale(b->mb_vbalance, last, s.pshare);
    scale(b->mb_vbalance2, last, s.pshare);
    // The loss-tracking balance (the performing one) and the expected recovery of the rest,
    // which a redemption of the block reads.
    scale(b->mb_vperforming_bal, last, s.pshare);
    scale(b->mb_vdefbal_unrecov, last, s.pshare);
    if (s.mbp == s.shifted) break;
  }
}

// The host's hook takes the pool's whole run. When the host asks for the periods of a
// redeemed pool one by one (mode bit value 2, the deal not run as a child in modes 4 or 8), it
// first sees the run up to the period before the redemption; that period is handed after the
// posting (`handover_redemption`).
bool handover_periods_wanted(cmop deal) {
  const OCMO *h = top_handle(deal);
  return h && (h->ocmo_get_collat_cf_mode & 2) && !(cm_collat_run(deal).ovrd.child_run_flags & 12);
}

bool has_hook(const one_pool &s) { return cm_collat_run(s.deal).ovrd.ipool_cf_fcn && !s.skip; }

// The pre-redemption period pair: the redemption period without shifting; with it, the pool
// period whose collateral period is the redemption's, or the pair around it.
void pre_redemption_periods(one_pool &s, int32_t n) {
  s.a = s.b = s.r;
  if (!s.deal->run.pool_to_coll_shift) return;
  s.a = s.b = n - 1;
  for (int32_t q = n + 1; q >= std::max(n - 1, 0); --q) {
    const int32_t c = cm_pool_per_to_coll_per(s.deal, s.pip, q, nullptr, 0);
    if (c == n) {
      s.a = s.b = q;
      return;
    }
    if (c < n) {
      s.a = q;
      s.b = q + 1;
      return;
    }
  }
}

void handover_run(one_pool &s, int32_t n) {
  if (!has_hook(s)) return;
  int32_t &stage = cm_collat_run(s.deal).ovrd.poolcf_stage;
  const bool periods = handover_periods_wanted(s.deal);
  stage = 1 + (!s.redeemed && periods ? 4 : 0);
  cm_provide_pool_cashflows(s.deal, s.pip, s.mbp, s.ith, 0, s.mbp->hd.mb_last_cf_per, 1);
  if (!s.redeemed || !periods) return;
  pre_redemption_periods(s, n);
  stage = 4;
  cm_provide_pool_cashflows(s.deal, s.pip, s.mbp, s.ith, 0, s.a, 1);
}

// At the end of the run: the redemption redone on the pool's own block at the pair's periods, and its
// period handed to the hook.
void handover_redemption(one_pool &s) {
  if (!s.redeemed || !has_hook(s) || !handover_periods_wanted(s.deal)) return;
  mb *own = s.mbp;
  double *bal = redeemed_balance(s, own);
  if (own != s.shifted)
    cm_redeem_collat(s.deal, s.pip, own, bal, s.a, s.price, termination_kind(s.deal), 0, &s.work);
  cm_cleanup_mb_1per(s.deal, own, s.b);
  cm_redeem_collat(s.deal, s.pip, own, bal, s.b, s.price, termination_kind(s.deal), 1, &s.work);
  cm_collat_run(s.deal).ovrd.poolcf_stage = 4;
  cm_provide_pool_cashflows(s.deal, s.pip, own, s.ith, s.b, s.b, 1);
}

// The redemption posted at the termination period.
void post_redemption(one_pool &s, int32_t n) {
  if (!s.redeemed) return;
  if (s.shifted == s.mbp && s.r != n) cm_cleanup_mb_1per(s.deal, s.shifted, n);
  cm_redeem_collat(s.deal, s.pip, s.shifted, redeemed_balance(s, s.shifted), n, s.price,
                   termination_kind(s.deal), 1, &s.work);
  if (s.shifted->mb_vnotional) s.shifted->mb_vnotional[n] = 0.0;
}

// A deal run to a horizon leaves the pool with its balance there.
void horizon_balance(one_pool &s, int32_t n) {
  const cmo_collat_run &run = cm_collat_run(s.deal);
  if (!run.horizon_limited) return;
  const int32_t at = run.run_lastper - s.deal->clock.startper + 1;
  s.pip->pi_curbal = n < at || at < 0 ? 0.0 : s.shifted->mb_vbalance[at];
}

// The caller's progress function; a nonzero answer makes the result -1.
int32_t progress(one_pool &s, int32_t n) {
  cmop deal = s.deal;
  const cmop top = cm_thread_get_matriarch_cmop(deal);
  const cmo_collat_run &run = cm_collat_run(deal);
  if (deal->th.worker_copy || deal->run.class_pv_mode == kRunModeClassPv) return n;
  const OCMO *th = top->ocmop;
  if (!th || !th->ocmo_loan_progress_fcn) return n;
  auto fcn = reinterpret_cast<ocmo_loan_progress_t>(th->ocmo_loan_progress_fcn);
  const int32_t pv = deal->run.class_pv_mode != 0 && run.stage_counter >= 4;
  int32_t answer = 0;
  host_call(deal, [&] { answer = fcn(deal->ocmop, s.pip, 1, s.ith, top == deal, pv, 0, 0, 0, 0); });
  return answer ? -1 : n;
}

// The deal's override pool function: the caller's, installed on its public handle.
ocmo_override_pool_cf_t override_fcn(cmop deal) {
  const OCMO *h = top_handle(deal);
  return h ? reinterpret_cast<ocmo_override_pool_cf_t>(h->ocmo_override_pool_cf_fcn) : nullptr;
}

// Puts back what the call changed for its length: the pool's child reference and the pool-run
// flag.
struct restore_pool {
  cmop deal;
  pool *pip;
  cmo *child = pip->pi_cmop;
  ~restore_pool() {
    pip->pi_cmop = child;
    cm_collat_run(deal).pool_run_in_progress = 0;
  }
};

// The pool's balance before period `p` (its notional in notional mode).
double balance_before(const one_pool &s, int32_t p) { return redeemed_balance(s, s.mbp)[p - 1]; }

// Without the shift each child period closes as a loan period of the pool, so the deal's
// collateral define-variables take it in.
void close_child_periods(one_pool &s, int32_t n) {
  if (s.deal->run.pool_to_coll_shift || !cm_has_collat_definevars(s.deal)) return;
  for (int32_t p = 1; p <= n; ++p)
    cm_fill_reremic_collat_definevars(s.deal, s.pip, s.mbp, p, balance_before(s, p), s.notional, 0);
}

// The child's periods onto the deal's collateral periods, by the pay dates the child's flows
// gave; flows that gave none fall on the pool's own pay dates.
int32_t shift_child_periods(one_pool &s, int32_t n) {
  if (!s.deal->run.pool_to_coll_shift || n <= 0) return n;
  const bool dated = cm_collat_run(s.deal).ovrd.ovrd_cf_vect_set[OCMOOVRDCF_VPAYDATES] != 0;
  const int32_t *dates = dated ? s.mbp->mb_vpaydates : nullptr;
  // The collateral period before the pool's first one takes its first coupon.
  if (double *c = s.mbp->mb_vcoupon) c[0] = c[1];
  const bool definevars = cm_has_collat_definevars(s.deal);
  for (int32_t p = 1; p <= n; ++p) {
    if (definevars)
      cm_fill_reremic_collat_wp(s.deal, s.pip, s.mbp, nullptr, p, balance_before(s, p), s.notional,
                                0);
    cm_shift_poolmb_cf(s.deal, s.pip, s.mbp, s.shifted, p, 0, 0, dates, n);
  }
  cm_shift_poolmb_cf(s.deal, s.pip, s.mbp, s.shifted, n, 1, 0, dates, n);
  const int32_t m = std::max(cm_pool_per_to_coll_per(s.deal, s.pip, n, dates, n), 1);
  if (s.pip->pi_schedfactor_face >= 0.0005) cm_schedfactor_poolcf(s.deal, s.pip, s.shifted);
  return m;
}

// A child deal behind a pool runs for it unless its known flows already reach its end.
int32_t child_reruns(cmop child) {
  const cmo_collat_run &crun = cm_collat_run(child);
  return !(crun.known_cf && crun.known_cf_per >= child->clock.endper) ? 1 : 0;
}

// A pool backed by a child tranche takes its flows from the child's run, an override asset (a
// pool the host's parse-time override took, with no child deal behind it) from the host, its
// payments up to the deal's cutoff kept on the pool; the deal then holds its shares of them.
int32_t child_road(one_pool &s) {
  cmop child = s.pip->pi_cmop;
  int32_t n = cm_fill_override_flows(s.deal, s.pip, s.mbp, child, child ? child_reruns(child) : 0).n;
  mb *b = s.mbp;
  if (n == 0)
    for (double *v : {b->mb_vbalance, b->mb_vcashflow, b->mb_vinterest, b->mb_vprincipal}) v[0] = 0.0;
  if (n > 0 && b->mb_vnotional) {
    s.notional = s.io = true;
    s.work.io = 1;
  }
  cm_drop_paid_before_cutoff(s.deal, s.pip, s.mbp, n);
  apply_shares(s, n);
  // The saved schedule may end past the flows (a pool paying less often than monthly carries
  // its last months to a payment month); it is held to the vectors.
  if (cm_saves_child_sched(s.deal, s.pip))
    n = std::min(cm_save_child_sched_run(s.deal, s.pip, child, redeemed_balance(s, b),
                                         b->mb_vinterest, b->mb_vprincipal, n),
                 s.deal->vect_len);
  s.pip->pi_remterm = n;
  close_child_periods(s, n);
  return shift_child_periods(s, n);
}

// A pool the host's parse-time override took, unless it is an ordinary pool that runs from its
// saved schedule.
bool override_asset(const one_pool &s) {
  return s.pip->pi_cmop_override && (cm_is_pseudo_pool(s.pip) || !s.saved_sched);
}

// The pool's periods from its source; -1 when nothing is to be posted.
int32_t from_source(one_pool &s, cmo_pool_speed_fcn speed_fcn, int32_t n) {
  // A pseudo pool posts its stored term, held to the vectors like every other source.
  if (cm_is_pseudo_pool(s.pip)) return std::clamp(n, 0, s.deal->vect_len);
  if (s.pip->pi_cmop || override_asset(s)) return child_road(s);
  if (s.deal->hdr.pool_cf_override) {
    s.deal->hdr.pool_cf_override(s.deal, s.pip);
    return -1;
  }
  if (ocmo_override_pool_cf_t fcn = override_fcn(s.deal)) {
    const int32_t got = host_road(s, fcn, n);
    apply_shares(s, got);
    return got;
  }
  if (s.pip->pi_curbal > 0.0 || s.saved) return engine_road(s, speed_fcn, n);
  return no_balance_road(s);
}

} // namespace

int32_t cm_project_pool_block(cmop deal, pool *pip, mb *mbp, int32_t n, int32_t limit) {
  if (deal->master_kind == kBondDataDeal) {
    const auto bond_calc = cm_engine_services_table().pi_bond_calc;
    if (!bond_calc) {
      cm_not_supported(deal, "Bond-data projection cm_pi_bond_calc of pool", pip->pi_pnum);
      return 0;
    }
    return std::max(bond_calc(deal, pip, mbp->mb_vprincipal, mbp->mb_vinterest, mbp->mb_vcashflow,
                              mbp->mb_vbalance, mbp->mb_vschedprincipal), 0);
  }
  if (pip->pi_category == CMO_POOL_CAT_CASH) return cm_cash_calcflows(deal, pip, mbp);
  cm_clear_loancf_vects(deal);
  const uint8_t unit = mbp->hd.mb_def_type & ~kDefaultUnitMask;
  if (unit == 7 || unit == 8) cm_set_group_delinq_on_default_used(deal, pip);
  mbp->hd.mb_end_bal = 0.0;
  // A negative engine result counts as no period.
  return std::max(cmbs__calcflows_limited(mbp, n, std::min(limit, deal->vect_len + 1)), 0);
}

int32_t cmo_collat_cf_1pool(cmop deal, cmo_pool_speed_fcn pool_speed_fcn, int32_t ith, pool *pip,
                            mb *mbp, int32_t run, int32_t maxper) {
  one_pool s{deal, pip, mbp, mbp, ith};
  restore_pool restore{deal, pip};
  current_balance(pip);
  shares(s);
  if (!special_modes(s)) return 0;
  int32_t n = stored_term(deal, pip);
  clear_penalties(pip);
  cm_pi_to_mbs(deal, pip, mbp);
  use_saved_schedule(s);
  if (!run) return n;
  clear_period0(deal, mbp);
  s.shifted = mbp;
  if (deal->run.pool_to_coll_shift) {
    s.shifted = cm_thread_threads_active(deal) ? cm_thread_get_shifted_pool_mbp(deal)
                                               : cm_get_shifted_pool_mbp(deal);
    clear_period0(deal, s.shifted);
  }
  n = from_source(s, pool_speed_fcn, n);
  if (n < 0) return run == CMO_POOL_RUN_SILENT ? 0 : progress(s, 0);
  s.shifted->mb_redemption_value = 0.0;
  const int32_t m0 = n;
  n = terminate(s, n);
  notional(s, m0);
  balance_share(s, m0);
  handover_run(s, n);
  post_redemption(s, n);
  horizon_balance(s, n);
  // Flows from a child deal or from the host's override asset post as a child's.
  const bool from_child = (restore.child && !s.skip && !s.saved) || override_asset(s);
  cm_thread_post_pool(deal, n, pip, s.shifted, mbp, maxper, from_child);
  handover_redemption(s);
  return run == CMO_POOL_RUN_SILENT ? n : progress(s, n);
}
