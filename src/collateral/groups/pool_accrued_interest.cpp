// Accrued interest of a pool at settlement (see collateral/groups/pool_accrued_interest.h).
#include "collateral/groups/pool_accrued_interest.h"

#include <algorithm>

#include "clock/block_dates.h"
#include "clock/child_clock.h"
#include "clock/deal_clock.h"
#include "deal/items/blocks.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/threads/thread_access.h"
#include "parser/children/child_tranche_lookup.h"
#include "parser/collateral/pool_paydate.h"
#include "util/deal_daycount.h"

namespace {

constexpr double kMonthDays = 30.0;

// The period whose interest is accrued, and the work record read with it; -1 when the pool is not
// in a payment period of its own.
struct accrual_period {
  int32_t p = -1;
  const mb_work *work = nullptr;
};

// Run payment by payment, the pool's own work record tells the period, and only in the month a
// payment falls due; otherwise the block's months to the next payment (at least 1).
accrual_period period_of(cmop deal, const pool *pip, const mb &block) {
  const mb_work *w = pip->run.pi_workp;
  if (deal->pmt2pmt_mode && w) {
    const mb_work_fixed &f = w->fx;
    if (f.w_pay_countdown != f.w_months_per_pay || f.w_per > f.w_months_per_pay) return {};
    return {f.w_per, w};
  }
  const int32_t months = block.hd.mb_months_to_pay;
  return {months >= 1 ? months : 1, block.mb_workp};
}

// Days of the period: the engine's accrual days when a per-period callback sets them, else a
// 30-day month.
double period_days(const mb &block, const accrual_period &a) {
  if (block.mb_vaccrual_days && a.work && a.work->fx.w_user_1per_fcn) return block.mb_vaccrual_days[a.p];
  return kMonthDays;
}

// The loan's day-count method for period p: its servicing record's, 30/360 without one.
int32_t daycount_method(const pool *pip, int32_t p) {
  const cmpiserv *serv = pip->pi_cmpiservp;
  return cm_daycount_method(serv ? serv->cmpiserv_daycount.get() : nullptr, nullptr, p);
}

// Days from the start of the period to the top deal's settlement: the period's days less the days
// from the settlement to the pool's pay date, 0 when the settlement is not before it.
double accrued_days(cmop deal, const pool *pip, int32_t p, double days) {
  const int32_t pay = cm_coll_paydate_to_bd_adj_pool_paydate(deal, pip, cm_coll_paydate_after_base(deal, p));
  const int32_t settle = cm_thread_get_matriarch_cmop(deal)->settle_date;
  if (settle >= pay) return 0.0;
  const double a = days - cmo_daycount_orig(daycount_method(pip, p), pay, settle);
  return a > 0.0 ? a : 0.0;
}

// The period's interest: the optimal interest when the engine keeps it, else the interest less
// the prepayment penalties in it.
double period_interest(const mb &block, int32_t p) {
  if (block.mb_voptimalinterest) return block.mb_voptimalinterest[p];
  const double interest = block.mb_vinterest ? block.mb_vinterest[p] : 0.0;
  return interest - (block.mb_vprepaypenalty ? block.mb_vprepaypenalty[p] : 0.0);
}

// The days given at pricing (FIRST_ACCRUEDINT_DAYS_AT_PRICING) stand for the counted ones.
double priced_days(const pool *pip, double counted) {
  const pi_pricing_accrual *pa = pip->pi_internalp ? pip->pi_internalp->pint_pricing_accrual : nullptr;
  return pa && pa->pa_first_accrued_days != 0.0 ? pa->pa_first_accrued_days : counted;
}

// Whether the block's vectors reach period p.
bool readable(const mb &block, int32_t p) { return p >= 0 && p <= block.hd.mb_lastidx; }

// The share of period p's interest accrued over `accrued` of its `days` (the pricing days in
// their place when given).
double accrued_share(const mb &block, const pool *pip, int32_t p, double days, double accrued) {
  return period_interest(block, p) * priced_days(pip, accrued) / days;
}

// A period past the block's vectors has nothing to read, and one of no days no share to accrue
// (the division would give no number): both are not available.
double ordinary_pool(cmop deal, pool *pip, const mb &block) {
  const accrual_period a = period_of(deal, pip, block);
  if (!readable(block, a.p)) return CMO_PIP_ACCRUEDINT_NA;
  const double days = period_days(block, a);
  if (!(days > 0.0)) return CMO_PIP_ACCRUEDINT_NA;
  return accrued_share(block, pip, a.p, days, accrued_days(deal, pip, a.p, days));
}

// A pool backed by a child tranche accrues as the tranche's first block does: its period is the
// one of the block's first payment after settlement, counted from the tranche's settlement
// period; its interest stops accruing at the payment less the block's delay (the cut-off). A
// tranche without a block has accrued nothing. Run payment by payment, the parent's month must be
// that period of the child.
double reremic_pool(cmop deal, pool *pip, const mb &block) {
  cmop child = pip->pi_cmop;
  const char *name = pip->pi_pooltype_long ? pip->pi_pooltype_long : pip->pi_pooltype;
  const trp t = cmo_child_trname_to_trp(deal, child, name, 0);
  const blkp b = t ? cmo_child_trname_to_first_blkp(deal, child, name, 0) : nullptr;
  if (!b) return 0.0;
  const int32_t pay = b->b_settle_paydate;
  const int32_t p = cm_deal_paydate_to_curper(child, pay) - t->t_settle_per + 1;
  if (deal->pmt2pmt_mode &&
      cmo_diff_curper_to_child(deal, child) + deal->curper - child->clock.startper + 1 != p)
    return CMO_PIP_ACCRUEDINT_NA;
  if (!readable(block, p)) return CMO_PIP_ACCRUEDINT_NA;
  const double days = block.mb_vaccrual_days ? block.mb_vaccrual_days[p] : kMonthDays;
  if (!(days > 0.0)) return CMO_PIP_ACCRUEDINT_NA;
  const int32_t delay = b->blk_delay > 0 ? b->blk_delay : 0;
  const int32_t cutoff = add_yyyymmdd_standard(pay, -delay, 0, 1, nullptr, nullptr, nullptr);
  const int32_t settle = cm_thread_get_matriarch_cmop(deal)->settle_date;
  double accrued = 0.0;
  if (settle < cutoff) {
    const int32_t start = cm_blk_paydate_to_accr_start_date(child, b, pay, 0, 0);
    accrued = std::max(0, cmo_daycount_orig(daycount_method(pip, p), settle, start));
  }
  return accrued_share(block, pip, p, days, accrued);
}

} // namespace

double cm_get_pip_accruedint(cmop deal, pool *pip) {
  const mb *block = cm_thread_get_pool_mbp(deal);
  if (!block) return CMO_PIP_ACCRUEDINT_NA;
  return pip->pi_cmop ? reremic_pool(deal, pip, *block) : ordinary_pool(deal, pip, *block);
}
