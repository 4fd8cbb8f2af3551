// The hand-over of a pool's transaction (see collateral/run/transact_handover.h).
#include "collateral/run/transact_handover.h"

#include <cmath>

#include "collateral/calculator/advancing.h"
#include "collateral/groups/period_cleanup.h"
#include "collateral/groups/pool_periods.h"
#include "collateral/run/pool_handover.h"
#include "collateral/run/redeemed_share.h"
#include "deal/items/pik_terms.h"
#include "deal/items/pools.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/loan_work_balance.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/threads/thread_access.h"

namespace {

// The deal's share of the pool's interest, as a fraction: its interest percentage, or the
// whole interest when that is within rounding of 100.
double interest_share(const pool *pip) {
  constexpr double kWholeShare = 1e-06;
  return std::fabs(pip->pi_int_pct - 100.0) <= kWholeShare ? 1.0 : pip->pi_int_pct * 0.01;
}

void put(double *v, int32_t p, double x) {
  if (v) v[p] = x;
}

// The balances the period shows for the pool, which the clearing of the period must not lose.
// The notional balance is shown again only for a pool of which the deal holds no principal (an
// interest-only share): there it stands for the balance the interest is paid on.
struct standing_balances {
  double balance = 0.0, notional = 0.0, performing = 0.0;
  bool io_only = false;

  static double at(const double *v, int32_t p) { return v ? v[p] : 0.0; }
  void take(const pool *pip, const mb *block, int32_t p) {
    balance = at(block->mb_vbalance, p);
    notional = at(block->mb_vnotional, p);
    performing = at(block->mb_vperforming_bal, p);
    io_only = cm_principal_share(pip) <= 0.0;
  }
  // A pool run period by period stands where its engine's work record says: the loan's
  // balance with its defaulted and non-principal parts, and its performing balance, at the
  // deal's principal share.
  void take(const pool *pip, const mb_work_fixed &w) {
    const double d = cm_principal_share(pip);
    const double whole = w.w_balance + cm_work_nonpbal(w);
    balance = whole * d;
    notional = whole;
    performing = w.w_balance * d;
    io_only = d <= 0.0;
  }
  void show(mb *block, int32_t p) const {
    put(block->mb_vbalance, p, balance);
    if (io_only) put(block->mb_vnotional, p, notional);
    put(block->mb_vperforming_bal, p, performing);
  }
};

// The further amounts a loan run period by period carries at its engine's current period, as
// the engine's own periods show them: the period's defaulting amount, the accrued unpaid
// interest (at the interest share), the payment-in-kind balance with its defaulted part (a
// pool with PIK terms only) and the accumulated forbearance with its defaulted part, all but
// the interest at the principal share.
void show_engine_amounts(const pool *pip, const mb_work_fixed &w, mb *block, int32_t p) {
  const double d = cm_principal_share(pip);
  put(block->mb_vdefaultamt, p, w.w_def_amt * d);
  put(block->mb_vaccrued_unpaid_int, p, w.w_accrued_int * interest_share(pip));
  if (cm_pool_pik(pip->pi_cmpiservp)) {
    put(block->mb_vpikcurbal, p, (w.w_rate_frac_bal + w.w_rate_frac_def) * d);
    put(block->mb_vpikdefbal, p, w.w_rate_frac_def * d);
  }
  put(cmbs_addl_vect(block, CMBS_ADDL_FORB_ACCUM), p, (w.w_cb_amt[0] + w.w_cb_def[0]) * d);
}

// The pool period of a pool run period by period that its transaction falls in: the engine's
// current one, or the next when the deal moves that one into an earlier collateral period.
int32_t engine_transact_period(cmop deal, const pool *pip, const mb_work_fixed &w) {
  const int32_t cur = deal->clock.collatper;
  if (!deal->run.pool_to_coll_shift) return w.w_per;
  return cm_pool_per_to_coll_per(deal, pip, w.w_per, nullptr, 0) < cur ? w.w_per + 1 : w.w_per;
}

} // namespace

int32_t cm_pool_list_position(cmop deal, const pool *pip) {
  int32_t i = 0;
  for (const pool *q = deal->run.pools; q; q = q->pi_next) {
    ++i;
    if (q == pip) return i;
  }
  return 0;
}

int32_t cm_transact_period(cmop deal, const pool *pip) {
  const int32_t cur = deal->clock.collatper;
  if (!deal->run.pool_to_coll_shift) return cur;
  return cm_pool_per_to_coll_per(deal, pip, cur, nullptr, 0) < cur ? cur + 1 : cur;
}

bool cm_host_wants_transactions(cmop deal) {
  const OCMO *top = cm_thread_get_matriarch_cmop(deal)->ocmop;
  return top && (top->ocmo_get_collat_cf_mode & 2) && !(cm_collat_run(deal).ovrd.child_run_flags & 12);
}

void cm_provide_transact_pool_cashflows(cmop deal, pool *pip, int32_t pool_no,
                                        const transact_pool_cf &trx) {
  if (!cm_collat_run(deal).ovrd.ipool_cf_fcn || !cm_host_wants_transactions(deal)) return;
  // A cash pool fills the current period whatever engine record it keeps; its transaction with
  // interest of its own is not handed at all.
  const bool cash = pip->pi_category == CMO_POOL_CAT_CASH;
  if (cash && trx.tpc_interest_given) return;
  // Any other pool run period by period stands where its engine's work record says; the
  // transaction goes into the calling thread's pool block, the engine's own block stays as it
  // is.
  const mb_work *work = !cash && deal->pmt2pmt_mode ? pip->run.pi_workp : nullptr;
  mb *block = cm_thread_threads_active(deal) ? cm_thread_get_pool_mbp(deal) : deal->pool_mbp;
  const int32_t p = work ? engine_transact_period(deal, pip, work->fx) : cm_transact_period(deal, pip);
  if (pool_no == 0) pool_no = cm_pool_list_position(deal, pip);
  standing_balances standing;
  if (work)
    standing.take(pip, work->fx);
  else
    standing.take(pip, block, p);
  cm_cleanup_mb_1per(deal, block, p);
  if (!trx.tpc_closed) {
    standing.show(block, p);
    if (work) show_engine_amounts(pip, work->fx, block, p);
  }
  block->mb_vprincipal[p] = trx.tpc_principal;
  block->mb_vinterest[p] = trx.tpc_interest;
  block->mb_vcashflow[p] = trx.tpc_principal + trx.tpc_interest;
  if (deal->losses_flag) {
    put(block->mb_vlossprincipal, p, trx.tpc_loss_principal);
    put(block->mb_vrecovprincipal, p, trx.tpc_recov_principal);
  }
  cm_collat_run(deal).ovrd.poolcf_stage = 4;
  cm_provide_pool_cashflows(deal, pip, block, pool_no, p, p, 0);
}
