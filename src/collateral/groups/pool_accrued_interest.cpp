// Accrued interest of a pool at settlement (see collateral/groups/pool_accrued_interest.h).
#include "collateral/groups/pool_accrued_interest.h"

#include "deal/errors/not_supported.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/threads/thread_access.h"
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

} // namespace

double cm_get_pip_accruedint(cmop deal, pool *pip) {
  if (pip->pi_cmop) {
    cm_not_supported(deal, "Accrued interest cm_get_pip_accruedint of re-REMIC pool", pip->pi_pnum);
    return CMO_PIP_ACCRUEDINT_NA;
  }
  const mb *block = cm_thread_get_pool_mbp(deal);
  if (!block) return CMO_PIP_ACCRUEDINT_NA;
  const accrual_period a = period_of(deal, pip, *block);
  // A period past the block's vectors has nothing to read.
  if (a.p < 0 || a.p > block->hd.mb_lastidx) return CMO_PIP_ACCRUEDINT_NA;
  const double days = period_days(*block, a);
  // A period of no days has no share to accrue (the division would give no number).
  if (!(days > 0.0)) return CMO_PIP_ACCRUEDINT_NA;
  const double accrued = priced_days(pip, accrued_days(deal, pip, a.p, days));
  return period_interest(*block, a.p) * accrued / days;
}
