// A collateral group's realised prepayment speed (see prepay_speeds.h).
#include "collateral/groups/prepay_speeds.h"

#include <cmath>

#include "clock/deal_clock.h"
#include "collateral/groups/coll_balances.h"
#include "collateral/groups/coll_queries.h"
#include "deal/errors/errdie.h"
#include "deal/errors/not_supported.h"
#include "deal/items/lookups.h"
#include "deal/items/pools.h"

const char CMO_MSG_PREP_AMOUNT_UNIT[] =
    "CM_PREP_AMOUNT_TO_RATE: only SMM/CPR/PSA prepay speeds are supported";

namespace {

enum : int32_t { kSmm = 1, kCpr = 2, kPsa = 3, kAbs = 4 };
constexpr double kNotCalculated = 99999.0;
constexpr int32_t kHistMonths[] = {1, 3, 6, 9, 12};
constexpr int32_t kNoPaidDownDate = 99999999;

// The annual rate of a one-month rate: 1 - (1 - smm)^12, 1 when nothing is left.
double annualised(double smm) {
  const double x = 1.0 - smm;
  return x > 1e-12 ? 1.0 - std::exp(12.0 * std::log(x)) : 1.0;
}

int32_t hist_cell(int32_t months) {
  for (int32_t i = 0; i < 5; ++i)
    if (kHistMonths[i] == months) return i;
  return -1;
}

// A deal paid down by its DEAL_PAID_DOWN date prepays nothing from then on.
bool paid_down_by_now(cmop deal) {
  const int32_t date = deal->paid_down_date;
  if (!date) return false;
  return date == kNoPaidDownDate || cm_curper_to_deal_paydate(deal, deal->curper) >= date;
}

} // namespace

double cm_prep_amount_to_rate(cmop deal, int32_t unit, double amount, double base) {
  const double smm = base >= 5e-5 ? amount / base : 0.0;
  switch (unit) {
  case kSmm: return 100.0 * smm;
  case kCpr: return 100.0 * annualised(smm);
  case kPsa: return 100.0 * annualised(smm) / 0.06;
  default: cm_errdieno(deal, CMO_MSG_PREP_AMOUNT_UNIT, unit); return 0.0;
  }
}

double cm_calc_preprate_avg(cmop deal, int32_t groupno, int32_t unit) {
  const double prepaid = cm_coll_p_misc(deal, CMO_COLL_P_PREPAID, groupno, 0);
  const double base = cm_coll_prev_bal(deal, groupno) -
                      cm_coll_p_misc(deal, CMO_COLL_P_SCHEDULED, groupno, 0);
  return cm_prep_amount_to_rate(deal, unit, prepaid, base);
}

namespace {

// The balance of a pool the speed counts: its face times its factor; a factor of 0 stands for
// the face itself, except for cash, which then counts nothing.
double pool_balance(const pool *p) {
  if (p->pi_factor != 0.0) return p->pi_origbal * p->pi_factor;
  return p->pi_category == CMO_POOL_CAT_CASH ? 0.0 : p->pi_origbal;
}

// The speed of a group that had nothing left to prepay: everything prepaid in the unit.
double full_prepayment(cmop deal, int32_t unit) {
  switch (unit) {
  case kSmm: return 1.0;
  case kCpr:
  case kAbs: return 100.0;
  case kPsa: return 50000.0;
  default:
    cm_errdie(deal, 0, nullptr, "CM_CALC_PREPRATE_IRR: only SMM/CPR/PSA prepay speeds are supported",
              "", "");
    return 0.0;
  }
}

} // namespace

double cm_calc_preprate_irr(cmop deal, int32_t groupno, int32_t unit, int32_t) {
  if (deal->store.first_period_run) return 0.0;
  for (pool *p = deal->run.pools; p; p = p->pi_next) {
    if (!cm_pool_is_in_group_collatper(deal, p, groupno, -1) || pool_balance(p) < 0.0005) continue;
    // The solve starts each pool from its run's balance at the window's start; the run keeps no
    // per-pool balances yet.
    cm_not_supported(deal, "Per-period balances of the pools (piinternalu_vbalance) for",
                     "cm_calc_preprate_irr");
    return 0.0;
  }
  return full_prepayment(deal, unit);
}

double cm_group_hist_prepay(cmop deal, int32_t groupno, int32_t unit, int32_t months) {
  const group *g = cm_resolve_groupno(deal, groupno);
  if (!g) return 0.0;
  if (unit != kCpr && unit != kPsa) {
    cm_errdie(deal, 0, nullptr, "PREP_SPEED: only CPR/PSA are supported in MAKECDU", "", "");
    return 0.0;
  }
  const float *speeds = unit == kCpr ? g->group_cpr : g->group_psa;
  const int32_t cell = hist_cell(months);
  if (cell < 0) {
    cm_errdieno(deal, "PREP_SPEED: only 1,3,6,9,12 month CPR/PSA supported in MAKECDU", months);
    return 0.0;
  }
  if (paid_down_by_now(deal)) return 0.0;
  const double speed = speeds[cell];
  if (speed == kNotCalculated)
    cm_errdie(deal, 0, nullptr, "PREP_SPEED: cpr/psa not calculated in MAKECDU", "", "");
  return speed;
}

double cm_coll_prepay_rate(cmop deal, int32_t groupno, int32_t unit, int32_t months) {
  if (deal->run.makecdu_mode) return cm_group_hist_prepay(deal, groupno, unit, months);
  if (months < 0) {
    cm_errdieno(deal, "PREP_SPEED: # of months to average prepay speed must be >= 0", unit);
    return 0.0;
  }
  if (months == 0) return 0.0;
  if (months == 1) {
    if (unit == kSmm || unit == kCpr) return cm_calc_preprate_avg(deal, groupno, unit);
    if (unit == kPsa) return cm_calc_preprate_irr(deal, groupno, unit, months);
    cm_errdieno(deal, "PREP_SPEED: only SMM/CPR/PSA prepay speeds are supported", unit);
    return 0.0;
  }
  if (unit >= kSmm && unit <= kAbs) return cm_calc_preprate_irr(deal, groupno, unit, months);
  cm_errdieno(deal, "PREP_SPEED: only SMM/CPR/PSA/ABS prepay speeds are supported", unit);
  return 0.0;
}
