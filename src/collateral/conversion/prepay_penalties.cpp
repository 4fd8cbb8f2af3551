#include "collateral/conversion/prepay_penalties.h"

#include <algorithm>

#include "deal/errors/errdie.h"
#include "deal/items/pool_side_records.h"
#include "deal/items/pools.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/assumptions.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/runstate/prepay_curves.h"
#include "parser/collateral/level_payments.h"

const char CMO_MSG_YM_NFLAGS[] = "CM_PI_TO_MBS_YM: internal error ym_nflags vs ym_vflags";

namespace {

// Bits of the run's prepayment-penalty switch.
constexpr int32_t kPenaltiesOff = 2;       // the whole switch: no penalties
constexpr int32_t kIgnoreLockouts = 2;     // a bit of the switch
constexpr int32_t kPoints = 4;
constexpr int32_t kYieldMaintenance = 0x108;
constexpr int32_t kNextCode = 0x10;
constexpr int32_t kCode4 = 0x20;

// Any formula of the restrictions is evaluated by the callback each period.
bool has_conditions(const ymp &y) {
  return y.ym_formula || y.lockout_when || y.limit_balance || y.limit_amount;
}

// The record's vector of yield-maintenance values, one entry for each code entry and entry 0.
double *ym_values(cmop deal, ymp &y, int32_t nppterms) {
  if (!y.ym_vym) y.ym_vym = cmo_alloc_vector<double>(deal, nppterms + 1);
  return y.ym_vym;
}

} // namespace

void cm_pi_to_mbs_ym(cmop deal, pool *pip, mb *block) {
  ymp *y = cm_loan_pip(pip)->pi_ymp;
  if (!y) return;
  mb_head &h = block->hd;
  h.mb_ignore_lockout = h.mb_ppen_cb = 0;
  h.mb_nppterms = 0;
  h.mb_vppcodes = nullptr;
  h.mb_vpppoints = h.mb_vppout = nullptr;
  const cfassum *cfa = cm_active_cfassump(deal);
  const int32_t M = cfa ? cfa->cfa_include_prepaypenalty : 0;
  if (M == kPenaltiesOff) return;
  if (y->ym_n == 0 && y->ym_flags) {
    cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, CMO_MSG_YM_NFLAGS, "", "");
    return;
  }
  h.mb_nppterms = static_cast<int16_t>(std::max(y->ym_n, 1));
  h.mb_vppcodes = y->ym_flags;
  int32_t needed = 0;
  if (M & kIgnoreLockouts) h.mb_ignore_lockout = 1;
  else if (has_conditions(*y)) needed = 1;
  if ((M & (kPoints | kYieldMaintenance)) && y->ym_penalties != CMO_ZEROVECT)
    h.mb_vpppoints = y->ym_penalties;
  // Class present values are computed without penalties asked of the callback or paid.
  if (deal->run.class_pv_mode != 2) {
    if (M & kYieldMaintenance) {
      h.mb_ppen_cb |= 1;
      h.mb_vppout = ym_values(deal, *y, h.mb_nppterms);
      needed = 1;
    }
    if (M & kPoints) h.mb_ppen_cb |= 2;
  }
  h.mb_ppen_next_code = (M & kNextCode) && (M & kPoints) ? 1 : 0;
  h.mb_ppen_code4 = (M & kCode4) && (M & kPoints) ? 1 : 0;
  h.mb_ppen_pick = deal->run.ppen_pick;
  if (needed) cm_check_to_setup_mb_user_1per_fcn(deal, pip, block, &needed);
}

double Rule78_X(int32_t n, int32_t k) {
  if (n <= 0 || k <= 0) return 0.0;
  if (k >= n) return 1.0;
  return static_cast<double>(k) * (k + 1) / (static_cast<double>(n) * (n + 1));
}

double cm_eval_ym_rule78(cmop deal, const pool *pip, int32_t p) {
  const double r = (pip->pi_wac + pip->pi_servfee) / 1200;
  const int32_t k = pip->pi_remterm - p;
  const int32_t n = pip->pi_origterm;
  if (k < 1 || n < 1) return 0.0;
  // Level payments per unit of balance, taken on a large balance for their precision.
  constexpr double kUnit = 1e9;
  const double Pk = cm_calc_pool_curpmt(deal, kUnit, r, k, 1) / kUnit;
  const double Pn = cm_calc_pool_curpmt(deal, kUnit, r, n, 1) / kUnit;
  const double f = Rule78_X(n, k);
  return (Pk * k - 1) - f * (Pk * n - Pk / Pn);
}

int32_t cm_default_balloon_sched(cmop deal) { return deal->coll.default_balloon_sched; }
