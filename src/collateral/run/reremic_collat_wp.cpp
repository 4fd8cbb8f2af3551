// The work record of a child-backed pool (see collateral/run/reremic_collat_wp.h).
#include "collateral/run/reremic_collat_wp.h"

#include "clock/deal_clock.h"
#include "collateral/calculator/loan_callback.h"
#include "collateral/loanmodels/loan_steps.h"
#include "deal/errors/errdie.h"
#include "deal/errors/not_supported.h"
#include "deal/items/pools.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"
#include "util/calendar.h"

namespace {

double cell(const double *v, int32_t period) { return v ? v[period] : 0.0; }

// A pool that its servicing record names as its own swap asset.
bool own_swap_asset(const pool *pip) {
  const cmpiserv *s = pip->pi_cmpiservp;
  return s && s->serv_ref_pip == pip;
}

} // namespace

void cm_fill_reremic_collat_wp(cmop deal, pool *pip, mb *mbp, mb_work *wp, int32_t period,
                               double scale, int32_t notional, int32_t swap_end) {
  mb_work *w = wp ? wp : mbp->mb_workp;
  if (!w) {
    cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, "CMO_COLLAT_CF_1POOL: NULL wp for underlying deal",
              "", "");
    return;
  }
  if (!w->w_wadp) w->w_wadp = cm_alloc_wadp(deal);
  mb_work_fixed &f = w->fx;
  f.w_per = static_cast<int16_t>(period);
  f.w_cur_date =
      addmo_yyyymmdd(cm_curper_to_deal_paydate(deal, deal->clock.startper), period - 1);
  const double balance = cell(notional ? mbp->mb_vnotional : mbp->mb_vbalance, period);
  f.w_balance = balance;
  // No calculator hands the period's opening state to the loan record of a child-backed pool:
  // the period opens at `scale`, the balance before it, with nothing defaulted or forborne.
  // The balance-weighted variables and the shift onto collateral periods read it.
  wad &m = *w->w_wadp;
  m.wad_prevbal = scale;
  m.wad_prev_nonpbal = 0.0;
  m.wad_prev_forb_accum = 0.0;
  m.wad_unrealized_writedown_accum = cell(mbp->mb_vunrealized_writedownaccum, period);
  f.w_rate_frac_bal = cell(mbp->mb_vpikcurbal, period);
  if (swap_end && own_swap_asset(pip))
    cm_not_supported(deal, "Swap-asset period end cm_swap_asset_curper_end of child-backed pool",
                     pip->pi_pnum);
}

void cm_fill_reremic_collat_definevars(cmop deal, pool *pip, mb *mbp, int32_t period,
                                       double scale, int32_t notional, int32_t swap_end) {
  cm_fill_reremic_collat_wp(deal, pip, mbp, nullptr, period, scale, notional, swap_end);
  cm_mb_user_1per_fcn(deal, pip, mbp, USER_1PER_FCN_CURPER_ARREARAGE, nullptr, 0);
}
