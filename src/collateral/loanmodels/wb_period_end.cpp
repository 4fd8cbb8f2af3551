// Whole-business cash flow of the loan's current period.
#include "collateral/loanmodels/wb_period_end.h"

#include "collateral/loanmodels/wb_lease_income.h"
#include "deal/items/pools.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"
#include "parser/front/expr_eval.h"

namespace {

double eval(cmop deal, pool *pip, mb *mbp, mb_work *workp, exprp e) {
  return cm_eval_pool_expr_collatper(deal, pip, workp, e, -1, mbp);
}

void set_if(double *v, int32_t p, double x) {
  if (v) v[p] = x;
}

// The balance while the asset runs; at its term the loan's balance is lost and its LIQVAL
// fraction recovered as principal. The loan's work area carries no amount factor, so the
// amounts stand unscaled.
void balance_or_liquidation(cmop deal, pool *pip, mb *mbp, mb_work *workp, const piwb &wb) {
  mb_work_fixed &f = workp->fx;
  const int32_t p = f.w_per;
  if (p < f.w_remterm) {
    if (!wb.curval) return;
    double v = eval(deal, pip, mbp, workp, wb.curval);
    if (f.w_pmt_scale != 1.0) v *= f.w_pmt_scale;
    mbp->mb_vbalance[p] = f.w_balance = v;
    return;
  }
  const double frac = wb.liqval ? eval(deal, pip, mbp, workp, wb.liqval) : 1.0;
  const double lost = workp->w_wadp ? workp->w_wadp->wad_prevbal : 0.0;
  set_if(mbp->mb_vlossprincipal, p, lost);
  set_if(mbp->mb_vrecovprincipal, p, lost * frac);
  mbp->mb_vprincipal[p] = lost * frac;
  mbp->mb_vbalance[p] = f.w_balance = 0.0;
}

// Each income item's amount of the period, into principal (AS_PRINC) or interest.
void incomes(cmop deal, pool *pip, mb *mbp, mb_work *workp, piwb &wb) {
  const int32_t p = workp->fx.w_per;
  for (piwb_income *in = wb.incomes; in; in = in->next) {
    in->amount = 0;
    if (in->desc->kind == CMO_WB_INCOME_FORMULA && in->desc->formula)
      in->amount = eval(deal, pip, mbp, workp, in->desc->formula);
    else if (in->desc->kind == CMO_WB_INCOME_LEASE)
      in->amount = cm_wb_income_from_lease_curper(deal, pip, mbp, workp, *in);
    (in->as_princ ? mbp->mb_vprincipal : mbp->mb_vinterest)[p] += in->amount;
  }
}

// Every expense is evaluated; those the deal does not pay come off the asset's interest.
void expenses(cmop deal, pool *pip, mb *mbp, mb_work *workp, piwb &wb) {
  const int32_t p = workp->fx.w_per;
  for (piwb_expense *ex = wb.expenses; ex; ex = ex->next) {
    ex->amount = ex->formula ? eval(deal, pip, mbp, workp, ex->formula) : 0.0;
    if (!(ex->flags & CMO_WB_PAY_BY_DEAL)) mbp->mb_vinterest[p] -= ex->amount;
  }
}

} // namespace

void cm_wb_curper_end(cmop deal, pool *pip, mb *mbp, mb_work *workp) {
  piwb &wb = *pip->pi_cmpiservp->cmpiserv_piwbp;
  const int32_t p = workp->fx.w_per;
  mbp->mb_vinterest[p] = mbp->mb_vprincipal[p] = 0;
  set_if(mbp->mb_vlossprincipal, p, 0);
  set_if(mbp->mb_vrecovprincipal, p, 0);
  balance_or_liquidation(deal, pip, mbp, workp, wb);
  set_if(mbp->mb_vbalance2, p, workp->fx.w_balance);
  incomes(deal, pip, mbp, workp, wb);
  expenses(deal, pip, mbp, workp, wb);
  mbp->mb_vcashflow[p] = mbp->mb_vinterest[p] + mbp->mb_vprincipal[p];
  set_if(mbp->mb_vschedprincipal, p, 0);
  set_if(mbp->mb_voptimalinterest, p, mbp->mb_vinterest[p]);
}
