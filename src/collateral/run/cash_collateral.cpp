// Cash collateral (see collateral/run/cash_collateral.h).
#include "collateral/run/cash_collateral.h"

#include "collateral/groups/period_cleanup.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/lookups.h"
#include "deal/items/pools.h"
#include "deal/runstate/memory_blocks.h"
#include "parser/features/daycount_rates.h"
#include "parser/front/expr_eval.h"

const char CMO_MSG_CASH_NO_FRACTIONS[] =
    "For deal %.200s CASH pool %.200s has no CASH_SUBACCOUNT_FRAC fractions";

namespace {

// The pool's rate: its servicing record's rate formula, else its coupon.
double cash_rate(cmop deal, pool *pip, int32_t period) {
  const cmpiserv *serv = pip->pi_cmpiservp;
  const intrate *rate = serv ? serv->cmpiserv_intratep.get() : nullptr;
  if (rate && rate->value.expr)
    return cm_eval_pool_expr_collatper(deal, pip, pip->run.pi_workp, rate->value.expr, period);
  return pip->pi_wac;
}

void set(double *v, int32_t period, double value) {
  if (v) v[period] = value;
}

// The work record of a paid-out cash pool: back at its first period, nothing running.
void reset_work(mb_work *w, double rate) {
  if (!w) return;
  w->fx.w_per = 1;
  w->fx.w_balance = 0.0;
  w->fx.w_pmt = 0.0;
  w->fx.w_carry_amt = 0.0;
  w->fx.w_gross_rate = rate;
  w->fx.w_serv_rate = 0.0;
}

} // namespace

int32_t cm_cash_calcflow_one_per(cmop deal, pool *pip, mb *block, int32_t period) {
  if (!cm_resolve_groupno(deal, pip->pi_groupno)) return CMO_CASH_NOTHING;
  if (pip->pi_curbal == 0.0) return CMO_CASH_NOTHING;
  const cmpiserv *serv = pip->pi_cmpiservp;
  const double *frac = serv ? serv->cmpiserv_cash_subaccount_frac : nullptr;
  if (!frac) {
    cm_errdief(deal, 0, CMO_MSG_CASH_NO_FRACTIONS, deal->deal_name.c_str(), pip->pi_pnum);
    return CMO_CASH_NOTHING;
  }
  if (period < 0 || period > block->hd.mb_vectsize) return CMO_CASH_NOTHING;
  cm_cleanup_mb_1per(deal, block, period);
  const double bal = pip->pi_curbal;
  const double rate = cash_rate(deal, pip, period);
  const double interest = bal * rate / 1200.0;
  const double principal = bal * frac[1];
  set(block->mb_voptimalinterest, period, interest);
  set(block->mb_voptimalinterest_premod, period, interest);
  block->mb_vprincipal[period] = principal;
  block->mb_vinterest[period] = interest + bal * frac[0];
  block->mb_vbalance[period] = 0.0;
  // The cash flow is both cells: the interest fraction of the balance is paid out as interest.
  block->mb_vcashflow[period] = block->mb_vinterest[period] + principal;
  reset_work(pip->run.pi_workp, rate);
  return CMO_CASH_COMPUTED;
}

int32_t cm_cash_calcflows(cmop deal, pool *pip, mb *block) {
  cm_cash_calcflow_one_per(deal, pip, block, 1);
  return 1;
}
