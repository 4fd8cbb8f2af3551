// The odd (long) first period of a loan: the interest of the periods before the first payment
// is not paid as it accrues but held and paid together with the first payment's own interest.
#include "collateral/loanmodels/loan_first_periods.h"
#include "deal/items/pools.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"

void cm_odd_1st_curper_end(cmop deal, pool *pip, mb *mbp, mb_work *workp) {
  const cmpiserv *s = pip ? pip->pi_cmpiservp : nullptr;
  if (!s || s->cmpiserv_firstpay_mos <= 0) return;
  if (!workp->w_wadp) workp->w_wadp = cm_alloc_wadp(deal);
  double &held = workp->w_wadp->wad_odd_first_val;
  mb &b = *mbp;
  const int32_t p = workp->fx.w_per;
  const int32_t k = s->cmpiserv_firstpay_mos;
  if (p < k) {
    held += b.mb_vinterest[p];
    b.mb_vcashflow[p] -= b.mb_vinterest[p];
    b.mb_vinterest[p] = 0;
    if (b.mb_voptimalinterest) {
      b.mb_voptimalinterest[p] = 0;
      if (b.mb_voptimalinterest_premod) b.mb_voptimalinterest_premod[p] = 0;
    }
  } else if (p == k) {
    b.mb_vinterest[p] += held;
    b.mb_vcashflow[p] += held;
  }
}
