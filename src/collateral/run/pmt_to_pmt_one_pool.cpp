// One collateral period of one pool in payment-by-payment mode (see
// collateral/run/pmt_to_pmt_one_pool.h).
//
// Plain pools run on their loan engine (collateral/run/pmt_to_pmt_pool_engine.h); pools backed by
// a child deal's tranche take the child's period (collateral/run/pmt_to_pmt_reremic.h); pools
// without a balance pay a negative one back in period 1; the deal's termination sells the pools in
// its period; pseudo and override-asset pools without a child deal take the flows of the whole
// run. Contributed cash flows, cash collateral and accrued interest rolled from the assets are
// left to later services and raise "... is not supported yet" before anything is posted. The
// host's pool hook takes the pool periods of each collateral period, and a host that asks for
// the pools' transactions also the redemption at the termination. When the deal moves
// pool periods onto collateral periods, the pool's periods are run in its own block and moved
// into the deal's block on collateral periods, from which the period is posted.
#include "collateral/run/pmt_to_pmt_one_pool.h"

#include <algorithm>
#include <cmath>

#include "collateral/conversion/arm_conversion.h"
#include "collateral/groups/period_cleanup.h"
#include "collateral/groups/pool_accrued_interest.h"
#include "collateral/groups/pool_drivers.h"
#include "collateral/groups/pool_periods.h"
#include "collateral/groups/pool_posting.h"
#include "collateral/groups/pool_terms.h"
#include "collateral/run/child_runs.h"
#include "collateral/run/deal_run.h"
#include "collateral/run/override_assets.h"
#include "collateral/run/pmt_to_pmt_engines.h"
#include "collateral/run/pmt_to_pmt_pool_engine.h"
#include "collateral/run/pmt_to_pmt_reremic.h"
#include "collateral/run/pool_handover.h"
#include "collateral/run/redeemed_share.h"
#include "collateral/run/redemption.h"
#include "collateral/run/saved_child_sched.h"
#include "collateral/run/skip_group_run.h"
#include "collateral/run/transact_handover.h"
#include "deal/errors/entity_errors.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/pools.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/runstate/prepay_curves.h"
#include "deal/threads/thread_access.h"
#include "parser/collateral/cur_age_at_pars.h"
#include "symbols/functions/stdvar_eval.h"
#include "util/restore_on_exit.h"

namespace {

constexpr double kPayBackTol = -0.01;     // a negative balance of a cent or more is paid back

// What one call works with; the pool's fields it sets aside come back at the end.
struct pool_period {
  cmop deal;
  pool *pip;
  int32_t ith;
  int32_t p;
  group *g = nullptr;
  mb *own = nullptr;     // the pool's own block
  mb *target = nullptr;  // the block on collateral periods (the own block: no shifting)
  bool shifted = false;  // the two blocks differ
  double start = 0.0;    // the pool's balance before the period
  bool io = false;
  bool plain = true;      // the pool is not backed by a child deal
  bool saved = false;     // a child-backed pool runs from its saved child schedule
  int32_t lo = 0, hi = 0; // the pool periods before and in the collateral period
  double coupon = 0.0, serv = 0.0, margin = 0.0;
  bool redeemed = false;
  bool skipped = false;   // the pool's group is skipped: it runs at 100 SMM for its interest
  cm_redeem_work work{};
};

struct set_aside {
  explicit set_aside(pool *pip) : work(pip->run.pi_workp), child(pip->pi_cmop) {}
  cm_restore_on_exit<mb_work *> work;
  cm_restore_on_exit<cmo *> child;
};

const OCMO *own_handle(cmop deal) { return deal->ocmop; }

// Whether the pool's group still takes period p: a group that passed its last period with cash
// by more than one, or was redeemed at the termination in an earlier period, takes no more.
bool in_window(pool_period &s) {
  group *g = s.g;
  if (s.p <= g->gp_last_cf_per) return true;
  if (s.p <= 1) {
    g->gp_last_cf_per = 1;
    return true;
  }
  if (s.p > g->gp_last_cf_per + 1) return false;
  const OCMO *h = own_handle(s.deal);
  return !(g->gp_stl_per > 0 && g->gp_stl_per < s.p && !(h && h->ocmo_run_asset_cf_till_end));
}

// The pool's own block (made afresh in the run's first period) and the block on collateral
// periods: the deal's shifted block when the deal moves pool periods, else the own block.
void take_blocks(pool_period &s, bool fresh) {
  s.own = cm_pmt2pmt_engine(s.deal, s.pip, fresh).block;
  s.shifted = s.deal->run.pool_to_coll_shift != 0;
  s.target = s.shifted ? cm_thread_get_shifted_pool_mbp(s.deal) : s.own;
}

// Period 1: the pool's balance from its face and factor; a child-backed pool's factor counts
// by the child rule.
void first_balance(pool_period &s) {
  s.pip->pi_curbal = cm_pool_first_balance(s.pip);
  cm_cleanup_mb_1per(s.deal, s.target, 0);
  if (s.shifted) cm_cleanup_mb_1per(s.deal, s.own, 0);
}

// The pool sources and features that later services provide; false after the seam was raised.
bool source_supported(pool_period &s) {
  cmop deal = s.deal;
  const pool *pip = s.pip;
  const char *seam = nullptr;
  if (deal->hdr.pool_cf_override)
    seam = "Contributed cash flows (CONTRIBUTED_CF) of a payment-by-payment period of pool";
  else if (pip->pi_category == CMO_POOL_CAT_CASH && pip->pi_origbal > 0.0)
    seam = "Cash collateral of a payment-by-payment period cm_cash_calcflow_one_per of pool";
  if (!seam) return true;
  cm_not_supported(deal, seam, pip->pi_pnum);
  return false;
}

// The margin of a pool without an engine period: its ARM record's, or that of the record's
// step in effect at the pool's age when the record has later steps.
double arm_margin(const pool_period &s) {
  pi_arm *arm = s.pip->pi_armp;
  if (!arm) return 0.0;
  if (arm->piarm_next) arm = cm_get_current_armp(s.deal, arm, cm_cur_age_at_pars(s.deal, s.pip), 1);
  return arm ? arm->piarm_margin : 0.0;
}

// A pool without a balance: a negative balance of a cent or more is paid back as principal in
// period 1; otherwise nothing is produced.
bool no_balance(pool_period &s) {
  s.margin = arm_margin(s);
  const double bal = s.pip->pi_curbal;
  if (s.p != 1 || bal > kPayBackTol) return false;
  cm_cleanup_mb_1per(s.deal, s.target, 0);
  cm_cleanup_mb_1per(s.deal, s.target, 1);
  s.target->mb_vprincipal[1] = bal;
  s.target->mb_vcashflow[1] = bal;
  s.lo = 0;
  s.hi = 1;
  return true;
}

// The pool's loan engine for the period; false when it produced nothing.
bool engine(pool_period &s) {
  if (cm_pmt_to_pmt_pip_cf_pool(s.deal, s.ith, s.pip, s.own, s.target, s.p, s.saved ? 1 : 0,
                                 &s.lo, &s.hi, 0))
    return false;
  const mb_work *w = s.pip->run.pi_workp;
  s.serv = w->fx.w_serv_rate;
  s.margin = w->fx.w_arm_margin;
  s.coupon = s.target->hd.mb_rec_coupons && s.target->mb_vcoupon ? s.target->mb_vcoupon[s.p]
                                                                  : w->fx.w_gross_rate - s.serv;
  s.pip->pi_curbal = s.target->mb_vbalance[s.p];
  return true;
}

// What the pool's source gave for the period.
enum class source_result {
  posted,  // cells to post
  nothing, // nothing for this period
  failed,  // an error came back (taken by an error trap): the period stops here
};

source_result produced(bool cells) { return cells ? source_result::posted : source_result::nothing; }

// A re-securitised pool in whole-run form (every one of a full run converted to payment by
// payment, and an override asset without a child deal in any run) carries the notional
// balance its whole-run flows give.
bool whole_run_form(const pool_period &s) {
  return !cm_runs_children_pmt_to_pmt(s.deal) || !s.pip->pi_cmop;
}

// The child deal's period of the pool. The pool earns no rates of its own: its coupon is the
// child tranche's.
source_result child_period(pool_period &s) {
  s.plain = false;
  // The run that saves the child schedules starts them afresh in its first period.
  if (s.p == 1 && cm_saves_child_sched(s.deal, s.pip))
    cm_start_saved_child_sched(s.deal, s.pip,
                               cm_thread_get_matriarch_cmop(s.deal)->vect_len + CMO_VECT_TAIL);
  const int32_t got = cm_pmt_to_pmt_pip_cf_reremic(s.deal, s.pip, s.pip->pi_cmop, s.own, s.target,
                                                   s.p, &s.lo, &s.hi);
  if (got == CM_REREMIC_FAILED) return source_result::failed;
  if (got != CM_REREMIC_CELLS) return source_result::nothing;
  // The first period sets where the pool stands after the payments made before the cutoff
  // (the whole-run flows without a child deal; the child's balance after the last of them with
  // one): its period 0 opens there, so the payments made to the holder before the deal never
  // reach the deal as principal.
  if (s.p == 1) s.start = s.target->mb_vbalance[0];
  s.coupon = s.serv = s.margin = 0.0;
  const double *bal = whole_run_form(s) && s.target->mb_vnotional ? s.target->mb_vnotional
                                                                  : s.target->mb_vbalance;
  s.pip->pi_curbal = bal[s.p];
  return source_result::posted;
}

// The deal's termination falls in this period (its termination period is a deal period; the
// collateral periods count from the run's first one).
bool terminates_here(const pool_period &s) {
  const auto &c = s.deal->clock;
  const int32_t t = c.terminate_per - (std::max(c.startper, 1) - 1);
  return c.optredeem_per == 0 && c.terminate_date > 0 && s.p == t;
}

int32_t termination_kind(cmop deal) {
  return deal->clock.terminate_bal_flag ? CMO_REDEEM_AT_START : CMO_REDEEM_AT_END;
}

// The price of the pool at the termination: nothing for an interest-only pool, the deal's
// redemption price variable (in percent) when it has one, else par.
double price(const pool_period &s) {
  const int32_t var = cm_collat_run(s.deal).redeem_price_stdvar;
  if (s.io) return 0.0;
  return var < 1 ? 1.0 : cm_eval_stdvar(s.deal, var, s.p, s.pip) / 100.0;
}

// The pool's value at the termination; a sale at the period's start sells the balance it
// started with. The group ends with the period unless the caller runs the assets to their end.
void redeem(pool_period &s) {
  mb *b = s.target;
  const int32_t kind = termination_kind(s.deal);
  if (kind == CMO_REDEEM_AT_START) {
    b->mb_vbalance[s.p - 1] = s.start;
    if (b->mb_vperforming_bal) b->mb_vperforming_bal[s.p - 1] = s.start;
  }
  s.work.io = s.io ? 1 : 0;
  s.work.workp = s.pip->run.pi_workp;
  cm_redeem_collat(s.deal, s.pip, b, b->mb_vbalance, s.p, price(s), kind, 0, &s.work);
  // The balances are the whole pool's until the principal share is taken: the deal sells only
  // what it holds, and the sale is linear in the balances.
  if (const double d = cm_principal_share(s.pip); d < 1.0) {
    b->mb_redemption_value *= d;
    s.work.def_bal *= d;
    s.work.def_proceeds *= d;
  }
  s.redeemed = true;
  group *g = s.g;
  if (s.p >= g->gp_last_cf_per) return;
  g->gp_stl_per = s.p;
  const OCMO *h = own_handle(s.deal);
  if (!(h && h->ocmo_run_asset_cf_till_end)) g->gp_paiddown_per = g->gp_last_cf_per = s.p;
}

// The calling thread's pool block stands in for `block` while it lives (a fatal error unwinds
// through it too).
class thread_pool_block {
 public:
  thread_pool_block(cmop deal, mb *block) : deal_(deal), kept_(cm_thread_get_pool_mbp(deal)) {
    cm_thread_set_pool_mbp(deal, block);
  }
  ~thread_pool_block() { cm_thread_set_pool_mbp(deal_, kept_); }
  thread_pool_block(const thread_pool_block &) = delete;
  thread_pool_block &operator=(const thread_pool_block &) = delete;

 private:
  cmop deal_;
  mb *kept_;
};

// A deal rolling its balance from its assets adds the pool's interest accrued at settlement to
// the group's rolled balance. The reading takes the pool's block from the thread, so the
// pool's own block, which holds its periods, stands there for the call.
void roll_accrued_interest(pool_period &s) {
  if (!s.deal->blocks.cmo_roll_from_assets) return;
  double accrued = CMO_PIP_ACCRUEDINT_NA;
  {
    const thread_pool_block own(s.deal, s.own);
    accrued = cm_get_pip_accruedint(s.deal, s.pip);
  }
  if (accrued != CMO_PIP_ACCRUEDINT_NA) s.g->gp_bal_b += accrued;
}

// The value posted into the period as principal, the balance and notional ending with it.
void post_redemption(pool_period &s) {
  if (!s.redeemed) return;
  mb *b = s.target;
  cm_redeem_collat(s.deal, s.pip, b, b->mb_vbalance, s.p, price(s), termination_kind(s.deal), 1,
                   &s.work);
  if (b->mb_vnotional) b->mb_vnotional[s.p] = 0.0;
}

// A re-securitised pool in whole-run form holds its interest share of the notional its flows
// carry.
void interest_share_of_notional(pool_period &s) {
  const double f = s.pip->pi_int_pct * 0.01;
  if (std::fabs(s.pip->pi_int_pct - 100.0) <= 1e-06) return;
  if (double *n = s.target->mb_vnotional) {
    n[s.p] *= f;
    n[s.p - 1] *= f;
  }
  if (double *n = s.shifted ? s.own->mb_vnotional : nullptr)
    for (int32_t q = s.lo + 1; q <= s.hi; ++q) n[q] *= f;
}

// An interest-only pool carries its balance times the interest share as notional; an ordinary
// pool carries none.
void notional(pool_period &s) {
  mb *b = s.target;
  if (!s.plain && whole_run_form(s)) {
    interest_share_of_notional(s);
    return;
  }
  if (!s.io) {
    cmo_release(s.deal, b->mb_vnotional);
    if (s.shifted) cmo_release(s.deal, s.own->mb_vnotional);
    return;
  }
  const double f = s.pip->pi_int_pct * 0.01;
  if (!b->mb_vnotional) b->mb_vnotional = cmo_alloc_vector<double>(s.deal, b->hd.mb_vectsize + CMO_VECT_TAIL);
  b->mb_vnotional[s.p] = b->mb_vbalance[s.p] * f;
  b->mb_vnotional[s.p - 1] = s.start * f;
  // The host's hook is handed the pool periods from the own block: there they carry the
  // notional balance too, from the whole balance before the principal share is taken.
  if (!s.shifted || !cm_collat_run(s.deal).ovrd.ipool_cf_fcn || s.skipped) return;
  mb *own = s.own;
  if (!own->mb_vnotional)
    own->mb_vnotional = cmo_alloc_vector<double>(s.deal, own->hd.mb_vectsize + CMO_VECT_TAIL);
  for (int32_t q = s.lo + 1; q <= s.hi; ++q) own->mb_vnotional[q] = own->mb_vbalance[q] * f;
}

// The deal holds its principal share of the balances.
void balance_share(pool_period &s) {
  mb *b = s.target;
  b->mb_vbalance[s.p - 1] = s.start;
  // A pseudo pool stands for the whole child tranche.
  const double d = cm_is_pseudo_pool(s.pip) ? 1.0 : cm_principal_share(s.pip);
  if (d >= 1.0) return;
  b->mb_vbalance[s.p] *= d;
  b->mb_vbalance[s.p - 1] *= d;
  if (double *perf = b->mb_vperforming_bal) {
    perf[s.p] *= d;
    if (s.p == 1) perf[0] *= d;
  }
  // The pool periods in the own block hold the share too.
  if (!s.shifted) return;
  for (int32_t q = s.lo + 1; q <= s.hi; ++q) {
    s.own->mb_vbalance[q] *= d;
    if (s.own->mb_vperforming_bal) s.own->mb_vperforming_bal[q] *= d;
  }
}

void rates(pool_period &s) {
  mb *b = s.target;
  if (b->mb_vcoupon && s.plain) b->mb_vcoupon[s.p] = s.coupon;
  if (b->mb_vservrate) b->mb_vservrate[s.p] = s.serv;
  if (s.pip->pi_armp && b->mb_vmargin) b->mb_vmargin[s.p] = s.margin;
}

// At the run's last period the pool's group may not reach past the vectors, and a group still
// paying moves the run's last period on.
void last_period(pool_period &s) {
  cmop deal = s.deal;
  if (deal->curper != deal->clock.endper) return;
  if (s.g->gp_last_cf_per > deal->vect_len) {
    cm_graded_errdief(deal, 1, CMO_MSG_POOL_PMT2_BEYOND_VECTSIZE, deal->deal_name.c_str(),
                      s.pip->pi_pnum, deal->vect_len);
    s.g->gp_last_cf_per = deal->vect_len;
  }
  if (s.p < s.g->gp_last_cf_per) cm_adjust_lastper_remterms(deal, 1);
}

// The collateral period falls before the deal's termination, or the deal has none, and the
// pool's group was not redeemed at a termination of an earlier period.
bool before_termination(const pool_period &s) {
  const auto &c = s.deal->clock;
  const int32_t t = c.terminate_per - (std::max(c.startper, 1) - 1);
  const bool ended = c.terminate_date > 0 && s.p > t;
  return !ended && (s.g->gp_stl_per < 1 || s.p <= s.g->gp_stl_per);
}

// The pool's cash-flow hook of the host takes the pool periods of the collateral period from
// the pool's own block (a skipped group's pool is not handed over). The stage tells the host
// that its transactions follow; a pool redeemed at the termination is not told so.
void hand_over(pool_period &s) {
  cmo_collat_run &run = cm_collat_run(s.deal);
  if (!run.ovrd.ipool_cf_fcn || s.skipped) return;
  const bool told = cm_host_wants_transactions(s.deal) && before_termination(s);
  run.ovrd.poolcf_stage = 1 + (told ? 4 : 0);
  if (s.lo + 1 <= s.hi) cm_provide_pool_cashflows(s.deal, s.pip, s.own, s.ith, s.lo + 1, s.hi, 0);
}

// The balance a redemption of the own block sells: a re-securitised pool in whole-run form
// sells its notional balance, any other pool its balance.
double *own_redeemed_balance(const pool_period &s) {
  const bool notional = !s.plain && whole_run_form(s) && s.target->mb_vnotional;
  return notional ? s.own->mb_vnotional : s.own->mb_vbalance;
}

// A host that asks for the pools' transactions is handed the redemption as a pool period of
// its own, after the posting: the pool period whose cash arrives in the collateral period (the
// next one when the deal moves the last pool period into an earlier collateral period) shows
// the sale alone. With shifted periods the own block's value is taken afresh from the engine's
// work record, at the deal's principal share as at the termination.
void hand_over_redemption(pool_period &s) {
  cmo_collat_run &run = cm_collat_run(s.deal);
  if (!s.redeemed || !run.ovrd.ipool_cf_fcn || s.skipped || !cm_host_wants_transactions(s.deal))
    return;
  const int32_t kind = termination_kind(s.deal);
  int32_t q = s.hi;
  if (s.shifted && cm_pool_per_to_coll_per(s.deal, s.pip, s.hi, nullptr, 0) < s.p) q = s.hi + 1;
  mb *own = s.own;
  if (s.shifted) {
    const double d = cm_principal_share(s.pip);
    own->mb_redemption_value =
        d * cm_redeem_collat(s.deal, s.pip, nullptr, nullptr, s.hi, price(s), kind, 0, &s.work);
    s.work.def_bal *= d;
    s.work.def_proceeds *= d;
  }
  cm_cleanup_mb_1per(s.deal, own, q);
  cm_redeem_collat(s.deal, s.pip, own, own_redeemed_balance(s), q, price(s), kind, 1, &s.work);
  run.ovrd.poolcf_stage = 4;
  cm_provide_pool_cashflows(s.deal, s.pip, own, s.ith, q, q, 0);
}

void post(pool_period &s) {
  if (s.g->gp_stl_per != 0 && s.p > s.g->gp_stl_per) return;
  cmop deal = s.deal;
  mb *own = s.own ? s.own : s.target;
  const cmpiserv *serv = s.pip->pi_cmpiservp;
  if (serv && serv->cmpiserv_pistlp)
    cm_stl_pool_to_coll_nper(deal, s.p, s.p, s.pip, s.target, own, s.g, 1, 1);
  else
    cm_pool_to_coll_1per(deal, s.p, s.pip, s.target, own, s.g, 1, 1, 0);
  if (s.p == 1) cm_pool_to_coll_1per(deal, 0, s.pip, s.target, own, s.g, 1, 0, 0);
}

// The period from the pool's source.
source_result from_source(pool_period &s) {
  if (!source_supported(s)) return source_result::failed;
  s.start = s.pip->pi_curbal;
  take_blocks(s, false);
  // The engine is made in the run's first period: a pool that joined the run later has none.
  if (!s.own) {
    cm_not_supported(s.deal, "Joining a payment-by-payment run after its first period, pool",
                     s.pip->pi_pnum);
    return source_result::failed;
  }
  // A pseudo pool stands for a child tranche: with no child deal behind it, its flows are the
  // standard child flows of the whole run.
  if (s.pip->pi_cmop || (s.pip->pi_cmop_override && !s.saved) || cm_is_pseudo_pool(s.pip)) {
    // A pool sold at a termination brings in nothing more.
    if (cm_pmt2pmt_engine(s.deal, s.pip, false).end_per >= 0) return source_result::nothing;
    return child_period(s);
  }
  return produced(s.pip->pi_origbal <= 0.0 ? no_balance(s) : engine(s));
}

} // namespace

const char CMO_MSG_POOL_PMT2_BEYOND_VECTSIZE[] =
    "Internal error: Deal %.200s Pool %.200s CF(pmt2) goes beyond max_cf_vectsize %d ";

bool cm_pmt_to_pmt_collat_cf_1pool(cmop deal, pool *pip, int32_t ith, int32_t p) {
  pool_period s{deal, pip, ith, p};
  s.g = cm_resolve_groupno(deal, pip->pi_groupno);
  if (!s.g) {
    cm_group_errdieno(deal, pip->pi_groupno);
    return false;
  }
  if (!in_window(s)) return true;
  const set_aside aside(pip);
  s.io = pip->pi_pct <= 0.0;
  // The balance is taken before a skipped group's pool drops its child reference: the child
  // rule still reads its factor.
  if (p == 1) {
    take_blocks(s, true);
    first_balance(s);
  }
  int32_t pure_io = s.io ? 1 : 0;
  if (cm_need_run_100smm_for_skip_group(deal, pip, &pure_io)) {
    s.skipped = true;
    s.io = pure_io != 0;
    pip->pi_cmop = nullptr;
  }
  // A child-backed pool with a saved schedule runs as its own loan from that schedule.
  if (pip->pi_cmop && cm_runs_saved_child_sched(deal, pip)) {
    s.saved = true;
    pip->pi_cmop = nullptr;
  }
  const source_result got = from_source(s);
  if (got != source_result::posted) return got == source_result::nothing;
  s.target->mb_redemption_value = 0.0;
  if (terminates_here(s)) redeem(s);
  notional(s);
  balance_share(s);
  rates(s);
  last_period(s);
  hand_over(s);
  roll_accrued_interest(s);
  post_redemption(s);
  post(s);
  hand_over_redemption(s);
  return true;
}
