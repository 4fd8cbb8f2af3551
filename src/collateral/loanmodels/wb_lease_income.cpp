// Lease rent by period: the current lease earns its rent up to its end period; once its void
// months have passed the next lease with a term of its own is let (the same lease again when
// none follows) at the rent its formula gives.
#include "collateral/loanmodels/wb_lease_income.h"

#include <algorithm>

#include "deal/items/pools.h"
#include "deal/runstate/loan_work.h"
#include "parser/front/expr_eval.h"

namespace {

constexpr double kRentUnknown = -1.0;

// The rent that the lease's formula gives now, never negative; `none` without a formula.
double formula_rent(cmop deal, pool *pip, mb *mbp, mb_work *workp, const piwb_lease &l,
                    double none) {
  if (!l.terms->pmtcalc) return none;
  return std::max(cm_eval_pool_expr_collatper(deal, pip, workp, l.terms->pmtcalc, -1, mbp), 0.0);
}

// The lease that re-lets the asset after `c`: the first follower with a term, else `c` itself.
piwb_lease *next_lease(piwb_lease *c) {
  for (piwb_lease *n = c->next; n; n = n->next)
    if (n->terms->origterm != 0) return n;
  return c;
}

void start_first_lease(piwb_income &in) {
  in.cur_lease = in.leases;
  piwb_lease *l = in.cur_lease;
  if (!l) return;
  const piwb_lease_terms &t = *l->terms;
  l->end_per = t.remterm;
  if (t.pmtcalc_period > 0) {
    l->next_review_per = l->end_per;
    while (l->next_review_per > t.pmtcalc_period) l->next_review_per -= t.pmtcalc_period;
  }
  l->rent = t.curpmt > 0 ? t.curpmt : kRentUnknown;
}

} // namespace

void cm_wb_curper_init(cmop, pool *pip) {
  piwb *wb = pip->pi_cmpiservp->cmpiserv_piwbp;
  for (piwb_income *in = wb->incomes; in; in = in->next)
    if (in->desc->kind == CMO_WB_INCOME_LEASE) start_first_lease(*in);
}

double cm_wb_income_from_lease_curper(cmop deal, pool *pip, mb *mbp, mb_work *workp,
                                      piwb_income &income) {
  piwb_lease *c = income.cur_lease;
  if (!c) return 0.0;
  const int32_t p = workp->fx.w_per;
  if (p > c->end_per + c->terms->offterm) {
    piwb_lease *n = next_lease(c);
    c->end_per = 0;
    c->rent = 0;
    n->end_per = p + n->terms->origterm - 1;
    n->rent = formula_rent(deal, pip, mbp, workp, *n, 0.0);
    if (n->terms->pmtcalc_period > 0) n->next_review_per = n->terms->pmtcalc_period + p - 1;
    income.cur_lease = c = n;
  } else if (c->rent >= 0) {
    const int32_t r = c->terms->pmtcalc_period;
    if (r > 0 && c->next_review_per < p) {
      c->rent = formula_rent(deal, pip, mbp, workp, *c, c->rent);
      c->next_review_per = r + p - 1;
    }
  } else {
    c->rent = formula_rent(deal, pip, mbp, workp, *c, 0.0);
  }
  return p <= c->end_per ? c->rent : 0.0;
}
