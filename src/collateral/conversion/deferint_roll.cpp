#include "collateral/conversion/deferint_roll.h"

#include <algorithm>

#include "collateral/calculator/period_flow.h"
#include "collateral/conversion/pool_to_block.h"
#include "collateral/conversion/temp_block.h"
#include "deal/items/pools.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"

namespace {

// A balance below this restates nothing.
constexpr double kMinBase = 0.0005;

// The loan's terms the run from issue changes, put back when the run ends.
struct issue_terms {
  pool *pip;
  cmpiserv *serv;
  cmpiserv_deferint *di;
  int32_t remterm, bv_remterm, pars_wala, wala, bv_wala, sacterm, nextpay, firstpay;

  issue_terms(pool *p, cmpiserv *s, cmpiserv_deferint *d)
      : pip(p), serv(s), di(d), remterm(p->pi_remterm), bv_remterm(p->pi_bv_remterm),
        pars_wala(p->pi_pars_wala), wala(p->pi_wala), bv_wala(p->pi_bv_wala),
        sacterm(d->di_sacterm), nextpay(s ? s->cmpiserv_nextpay_mos : 0),
        firstpay(s ? s->cmpiserv_firstpay_mos : 0) {}
  ~issue_terms() {
    pip->pi_remterm = remterm;
    pip->pi_bv_remterm = bv_remterm;
    pip->pi_pars_wala = pars_wala;
    pip->pi_wala = wala;
    pip->pi_bv_wala = bv_wala;
    di->di_sacterm = sacterm;
    if (serv) {
      serv->cmpiserv_nextpay_mos = nextpay;
      serv->cmpiserv_firstpay_mos = firstpay;
    }
  }
  issue_terms(const issue_terms &) = delete;
  issue_terms &operator=(const issue_terms &) = delete;
};

// The months the run covers and the age whose balance restates the amount. The loan's months to
// its first payment (the larger of its NEXT_PAYDATE and FIRST_PAYDATE months) count as months of
// accrual, as does a SACTERM beyond them.
void run_months(const issue_terms &t, int32_t &runlen, int32_t &base_age) {
  runlen = base_age = t.wala;
  const int32_t M = std::max(t.nextpay, t.firstpay);
  if (M > 0) runlen = base_age = M - 1 + t.wala;
  if (M < t.sacterm) runlen += M < 1 ? t.sacterm - 1 : t.sacterm - M;
}

} // namespace

void cm_roll_deferint_from_issue(cmop deal, pool *pip, cmpiserv *serv, cmpiserv_deferint *di) {
  double amount = 0, base = 0, start = 0;
  {
    issue_terms saved(pip, serv, di);
    int32_t runlen = 0, base_age = 0;
    run_months(saved, runlen, base_age);
    if (serv) serv->cmpiserv_nextpay_mos = serv->cmpiserv_firstpay_mos = 0;
    pip->pi_remterm += pip->pi_wala;
    pip->pi_wala = 0;
    pip->pi_bv_remterm = pip->pi_remterm;
    pip->pi_pars_wala = pip->pi_bv_wala = 0;
    di->di_sacterm = 0;
    di->di_curamt = 0;
    temp_block tmp(deal);
    mb *block = tmp.block;
    cm_pi_to_mbs(deal, pip, block);
    start = pip->pi_origbal * pip->pi_factor;
    block->hd.mb_balance = block->mb_vbalance[0] = start;
    block->hd.mb_prp_type = block->hd.mb_def_type = 0;
    block->hd.mb_user_1per_fcn = nullptr;
    amount = di->di_curamt;
    base = start;
    for (int32_t p = 1; p <= runlen; ++p) {
      if (cmbs_calcflow_one_per(block) != CMBS_PER_OK) {
        amount = 0;
        break;
      }
      amount = block->mb_workp->fx.w_deferint.di_bal;
      if (p <= base_age) base = block->mb_workp->fx.w_balance;
    }
  }
  di->di_curamt = base >= kMinBase ? amount / base * start : 0.0;
}
