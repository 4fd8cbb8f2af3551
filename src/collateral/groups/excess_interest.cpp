// Excess interest, interest shortfall and per-group pool updates of one pool period (see
// collateral/groups/excess_interest.h).
#include "collateral/groups/excess_interest.h"

#include <algorithm>
#include <cmath>

#include "collateral/groups/period_cleanup.h"
#include "collateral/groups/pool_terms.h"
#include "deal/errors/errdie.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/pools.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/assumptions.h"
#include "deal/runstate/memory_blocks.h"
#include "symbols/collateral/loan_rate.h"

const char CMO_MSG_BAD_EXCESSINT_METHOD[] = "Bad EXCESSINT method";
const char CMO_MSG_EXCESSINT_NON_MONTHLY[] = "Can't calc EXCESS INTEREST for non-monthly pay deals";
const char CMO_MSG_EXCESSINT_REREMIC[] = "Bad EXCESS INTEREST method for re-remic deal";

namespace {

constexpr double kWholePct = 1e-8;     // percentages within this of 100 count as whole
constexpr double kRateBase = 0.01;     // a child pool's rate needs a weighting balance above this
constexpr int32_t kMonthDays = 30;

// A pool backed by a parsed child deal; such a pool never runs as its own collateral.
bool child_backed(const pool *pip) { return pip->pi_cmop != nullptr; }

double cell(const double *v, int32_t p) { return v && p >= 0 ? v[p] : 0.0; }

// The net rate and margin of an ordinary pool: the pool's net rate, and for an ARM the block's
// per-period rates when it records them, else its fixed margin.
void ordinary_rates(cmop deal, pool *pip, const mb *block, int32_t p, double &n, double &g) {
  n = cm_pool_net_coupon(deal, pip);
  g = 0.0;
  if (!pip->pi_armp) return;
  g = block->hd.mb_arm_margin;
  if (block->hd.mb_rec_coupons && p >= 1 && block->mb_vcoupon) {
    n = block->mb_vcoupon[p];
    if (block->mb_vmargin) g = block->mb_vmargin[p];
  }
}

bool whole(double pct) { return std::fabs(pct - 100.0) <= kWholePct; }

// The pool's fraction of the band a rate-band pseudo group stands for.
double band_fraction(const pool *pip, const mb *block, const group *g) {
  const double *frac = block && block->mb_xrs_frac ? block->mb_xrs_frac : pip->pi_xrs_frac;
  const xrs_band *band = cm_group_nbands(g) > 0 && g->gp_vxrs ? g->gp_vxrs[0] : nullptr;
  if (!frac || !band || band->xrs_bandno < 1 || band->xrs_bandno > CMO_PI_XRS_SLOTS) return 0.0;
  return frac[band->xrs_bandno - 1];
}

// The share of an interest-only (WAC IO) strip: (P - I) / I of the pool's rate P above the
// strip's rate I, else nothing.
double wacio_share(cmop deal, pool *pip, mb *block, const group *g) {
  const xrs_band *band = cm_group_nbands(g) > 0 && g->gp_vxrs ? g->gp_vxrs[0] : nullptr;
  if (!band) return 0.0;
  const double io = band->xrs_rate;
  const double rate = cm_eval_pool_rate(deal, pip, block, block ? block->mb_workp : nullptr, 0, 0);
  return rate > io && io > 0.0 ? (rate - io) / io : 0.0;
}

void post_shortfalls(cmop deal, group *g, int32_t add, int32_t p, double w, double full,
                     double partial) {
  const double amounts[CMO_GP_NINTSHORT] = {full, partial, 0.0, 0.0};
  const int32_t cells = deal->vect_len + CMO_VECT_TAIL;
  if (p < 0 || p >= cells) return;
  for (int32_t k = 0; k < CMO_GP_NINTSHORT; ++k) {
    cmo_intshort_rec *rec = g->run.gp_intshort[k];
    if (!rec) continue;
    if (!rec->is_v) rec->is_v = cmo_alloc_vector<double>(deal, cells);
    if (!rec->is_v) continue;
    const double v = w * amounts[k];
    rec->is_v[p] = add ? rec->is_v[p] + v : v;
  }
}

} // namespace

double cm_calc_excessint_rate(cmop deal, int32_t method, double n, double g, double s, double v) {
  switch (method) {
  case CMO_EXCESSINT_NET_MINUS_VAL: return n - v;
  case CMO_EXCESSINT_NET_MINUS_MARGIN_MINUS_VAL: return n - std::max(g - v, 0.0);
  case CMO_EXCESSINT_NET_MINUS_MARGIN_PLUS_VAL: return n - g + v;
  case CMO_EXCESSINT_GROSS_MINUS_VAL: return n + s - v;
  case CMO_EXCESSINT_GROSS_MINUS_MARGIN_MINUS_VAL: return n + s - std::max(g + s - v, 0.0);
  case CMO_EXCESSINT_GROSS_MINUS_MARGIN_PLUS_VAL: return n + s - (g + s) + v;
  default: cm_errdieno(deal, CMO_MSG_BAD_EXCESSINT_METHOD, method); return 0.0;
  }
}

double cm_collat_1per_excess_cf(cmop deal, pool *pip, mb *block, int32_t p, int32_t, int32_t) {
  const group *g = cm_resolve_groupno(deal, pip->pi_groupno);
  if (!g || g->gp_excessint_method == CMO_EXCESSINT_NONE) return 0.0;
  const int32_t method = g->gp_excessint_method;
  if (deal->clock.clock_months != 1) {
    cm_errdie(deal, 0, nullptr, CMO_MSG_EXCESSINT_NON_MONTHLY, nullptr, nullptr);
    return 0.0;
  }
  const double *bal = block->mb_vnotional ? block->mb_vnotional : block->mb_vbalance;
  double b = cell(bal, g->gp_excessint_wt_by_curbal || p < 1 ? p : p - 1);
  const bool ordinary = !child_backed(pip) && !cm_is_pseudo_pool(pip);
  double n = 0.0, margin = 0.0;
  if (ordinary) {
    ordinary_rates(deal, pip, block, p, n, margin);
  } else {
    if (method != CMO_EXCESSINT_NET_MINUS_VAL) {
      cm_errdieno(deal, CMO_MSG_EXCESSINT_REREMIC, method);
      return 0.0;
    }
    // The rate is the period's interest over the previous balance; a previous balance of 0
    // (the weighting balance may be the current one) gives no rate rather than an infinite one.
    const double base = cell(bal, p < 1 ? 0 : p - 1);
    if (b > kRateBase && base > 0.0) n = cell(block->mb_vinterest, p) * 1200.0 / base;
  }
  double rate = cm_calc_excessint_rate(deal, method, n, margin, block->hd.mb_serv_rate, g->gp_excessint_val);
  if (ordinary) {
    if (!whole(pip->pi_int_pct)) rate *= pip->pi_int_pct / 100.0;
    if (!whole(pip->pi_pct) && pip->pi_pct > 0.0) b /= pip->pi_pct / 100.0;
  }
  return b * rate / 1200.0;
}

void cm_calc_intshort_1pool(cmop deal, double rate, double prepaid_full, double,
                            double *short_full, double *short_partial) {
  const cfassum *a = cm_run_cfassum(deal);
  const int32_t day = a ? a->cfa_loss_unsched_pay_dd : 0;
  const int32_t days = day >= 1 ? std::max(kMonthDays - day, 0) : 0;
  *short_full = prepaid_full * days * rate / 36000.0;
  *short_partial = 0.0;
}

void cm_coll_groupno_updates_2(cmop deal, pool *pip, group *g, int32_t add, int32_t p,
                               double short_full, double short_partial, double mtgdue_amt,
                               double factor, mb *block) {
  double w = cm_pool_base_weight(deal, pip);
  bool strip = false;
  if (!cm_is_pseudo_pool(pip) && g->gp_kind == CMO_GROUP_XRS) {
    w *= band_fraction(pip, block, g);
    strip = true;
  } else if (!cm_is_pseudo_pool(pip) && g->gp_kind == CMO_GROUP_XRS_WACIO) {
    w *= wacio_share(deal, pip, block, g);
    strip = true;
  }
  if (cm_intshort_period(deal, p)) post_shortfalls(deal, g, add, p, w, short_full, short_partial);
  const int32_t cells = deal->vect_len + CMO_VECT_TAIL;
  if (p < 0 || p >= cells) return;
  if (deal->front.uses_coll_netrate_mtgdue && g->run.GP_vnetrate_mtgdue_amt)
    g->run.GP_vnetrate_mtgdue_amt[p] += w * mtgdue_amt;
  if (!strip) return;
  const double amount = w * cell(block ? block->mb_vprepaypenalty : nullptr, p) * (1.0 - factor);
  mb &gm = g->run.gp_mb;
  if (gm.mb_vinterest) gm.mb_vinterest[p] += amount;
  if (gm.mb_vcashflow) gm.mb_vcashflow[p] += amount;
}
