// The interest-rate swap of a loan (INTRATESWAP): the calculator projects the loan at its own
// coupon, and the period end adds what the swapped rate pays more (or less) than the coupon
// over the balance the period started from.
#include "collateral/loanmodels/loan_first_periods.h"
#include "deal/items/pools.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"
#include "parser/front/expr_eval.h"

void cm_loan_cb_intrateswap(loan_call &c) {
  const cmpiserv *s = c.pip ? c.pip->pi_cmpiservp : nullptr;
  if (!s || !s->cmpiserv_expr_intrateswap) return;
  const double rate =
      cm_eval_pool_expr_collatper(c.deal, c.pip, c.w, s->cmpiserv_expr_intrateswap, -1);
  // The swapped fraction follows the loan's own conventions, as the coupon's fraction does, and
  // keeps the period's day counts as that one does.
  const double frac = cm_loan_cb_rate_fraction(c, rate, true);
  mb &b = *c.block;
  const int32_t p = c.per;
  const double extra = (frac - c.w->fx.w_gross_mrate) * b.mb_vbalance[p < 1 ? 0 : p - 1];
  b.mb_vinterest[p] += extra;
  b.mb_vcashflow[p] += extra;
  if (b.mb_voptimalinterest) {
    b.mb_voptimalinterest[p] += extra;
    if (b.mb_voptimalinterest_premod) b.mb_voptimalinterest_premod[p] += extra;
  }
}
