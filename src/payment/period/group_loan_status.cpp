// Group loan status during a run (see group_loan_status.h).
#include "payment/period/group_loan_status.h"

#include <algorithm>
#include <cmath>

#include "api/ocmo_cfassum.h"
#include "collateral/groups/coll_balances.h"
#include "collateral/groups/coll_queries.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/group_copies.h"
#include "deal/runstate/groups.h"

namespace {

// Principal item 0 (SCHEDULED), interest item 1 (COUPON) and principal item 5 (NET_LOSS).
constexpr int32_t kScheduledPrincipal = 0;
constexpr int32_t kCouponInterest = 1;
constexpr int32_t kNetLoss = 5;
// Months delinquent of the states the run fills, and the payment taken in period 0 when the
// whole balance counts as delinquent and nothing is scheduled.
constexpr int32_t kMonths180 = 6;
constexpr double kNoPaymentThreshold = 0.0005;
constexpr double kPeriod0PaymentShare = 0.1;

double clamp01(double x) { return std::clamp(x, 0.0, 1.0); }

// The group's delinquent-balance vector and its record of 30/60/90-day vectors, and a band's.
const double *delinq_balance(const group *g) { return g->run.GP_vdelinq; }
const double *band_delinq_balance(const xrs_band *b) { return b ? b->xrs_vextra : nullptr; }
const double *delinq_state(const group *g, int32_t k) {
  return g->run.GP_vdelinqmon ? g->run.GP_vdelinqmon[k] : nullptr;
}
const double *band_delinq_state(const xrs_band *b, int32_t k) {
  return b && b->xrs_vtriple ? b->xrs_vtriple[k] : nullptr;
}

// What the builder works from: the period, the group's count, balance and payment, its bands.
struct lstat_inputs {
  group *g;
  int32_t per;
  int32_t nbands;
  int32_t n;
  double balance;
  double payment;
};

// The bands' shares of a group vector's value: a vector of nbands + 2 doubles, made at the
// first band that has its own vector (NULL when none has); `band_vec` picks a band's vector.
template <typename BandVec>
double *band_shares(cmop deal, const lstat_inputs &in, double group_value, BandVec band_vec) {
  double *shares = nullptr;
  for (int32_t i = 0; i < in.nbands; ++i) {
    const double *bv = band_vec(in.g->gp_vxrs ? in.g->gp_vxrs[i] : nullptr);
    if (!bv) continue;
    if (!shares) shares = cmo_alloc_vector<double>(deal, in.nbands + 2);
    if (shares && group_value > 0.0) shares[i] = bv[in.per] / group_value;
  }
  return shares;
}

int32_t loan_count(double fraction, int32_t n) {
  return std::max(1, static_cast<int32_t>(std::floor(fraction * n + 0.5)));
}

// Fills one delinquent state with fraction f of the group and hands it the band shares.
void fill_state(cmop deal, loanstat *ls, int32_t row, int32_t months, double f,
                const lstat_inputs &in, double *&shares) {
  cmo_loanstat_bucket &e = ls->ls_states[row];
  e.count = loan_count(f, in.n);
  e.months = months;
  e.balance = e.actual_balance = f * in.balance;
  e.amount = f * in.payment;
  if (!shares) return;
  if (!ls->ls_vbands) ls->ls_vbands = cmo_alloc_vector<double *>(deal, CMO_LOANSTAT_NBANDS);
  if (!ls->ls_vbands) return;
  cmo_release(deal, ls->ls_vbands[row]);
  ls->ls_vbands[row] = shares;
  shares = nullptr;
}

// The 30-, 60- and 90-day states take their fractions out of the delinquent fraction d; what
// remains goes to "180". F holds the bands' shares of the delinquent balance and becomes the
// bands' shares of the remainder as each state takes its part.
void fill_delinquent_states(cmop deal, loanstat *ls, const lstat_inputs &in, double d, double *F) {
  static constexpr int32_t kRows[3] = {CMO_LSTAT_30, CMO_LSTAT_60, CMO_LSTAT_90};
  double r = d;
  if (d > 0.0 && in.g->run.GP_vdelinqmon) {
    for (int32_t k = 0; k < 3; ++k) {
      const double *v = delinq_state(in.g, k);
      if (!v) continue;
      const double value = v[in.per];
      double f = in.balance > 0.0 ? clamp01(value / in.balance) : 0.0;
      double *G = band_shares(deal, in, value, [k](const xrs_band *b) { return band_delinq_state(b, k); });
      f = std::min(f, r);
      if (f > 0.0) {
        r -= f;
        if (r > 0.0 && F && G)
          for (int32_t i = 0; i < in.nbands; ++i) F[i] = (F[i] * (r + f) - G[i] * f) / r;
        fill_state(deal, ls, kRows[k], k + 1, f, in, G);
      }
      cmo_release(deal, G);
    }
  }
  if (r > 0.0) fill_state(deal, ls, CMO_LSTAT_180, kMonths180, r, in, F);
  cmo_release(deal, F);
}

} // namespace

loanstat *cm_make_cur_group_loanstat(cmop deal, group *g) {
  const int32_t gno = g->gp_no;
  lstat_inputs in{g, deal->clock.run_per, cm_group_nbands(g), g->gp_nloans,
                  cm_coll_bal_lagmon(deal, gno, 0), 0.0};
  in.payment = cm_coll_p_misc_mb(deal, kScheduledPrincipal, gno, 0, &g->run.gp_mb) +
               cm_coll_i_misc_mb(deal, kCouponInterest, gno, 0, &g->run.gp_mb);
  double d = 0.0;
  double *F = nullptr;
  const double *dv = delinq_balance(g);
  if (deal->run.cfa_n_delinq_rates > 0 && dv) {
    const double value = dv[in.per];
    d = in.balance > 0.0 ? clamp01(value / in.balance) : 0.0;
    F = band_shares(deal, in, value, band_delinq_balance);
  }
  const cfassum *cfa = deal->run.ocmo_cfassump;
  if (in.per == 0 && cfa && cfa->cfa_use_hist_delinq == CMO_HIST_DELINQ_VECTORS) {
    d = 1.0;
    if (in.payment < kNoPaymentThreshold) in.payment = kPeriod0PaymentShare * in.balance;
  }
  auto *ls = cmo_alloc_record<loanstat>(deal);
  if (!ls) {
    cmo_release(deal, F);
    return nullptr;
  }
  fill_delinquent_states(deal, ls, in, d, F);
  int32_t others = 0;
  double balance = 0.0, payment = 0.0;
  for (int32_t row = 1; row < CMO_LOANSTAT_NBANDS; ++row) {
    others += ls->ls_states[row].count;
    balance += ls->ls_states[row].balance;
    payment += ls->ls_states[row].amount;
  }
  cmo_loanstat_bucket &cur = ls->ls_states[CMO_LSTAT_CURRENT];
  cur.count = std::max(1, in.n - others);
  cur.balance = cur.actual_balance = in.balance - balance;
  cur.amount = in.payment - payment;
  cmo_loanstat_bucket &sold = ls->ls_states[CMO_LSTAT_SOLD_REO];
  sold.count = 1;
  sold.balance = sold.actual_balance = cm_coll_p_misc(deal, kNetLoss, gno, 0);
  sold.rate = 100.0F;
  return ls;
}

loanstat *cm_copy_update_loanstat(cmop deal, const cmo_loanstat_bucket *table) {
  if (!table) return nullptr;
  auto *ls = cmo_alloc_record<loanstat>(deal);
  if (ls) std::copy(table, table + CMO_LOANSTAT_NBANDS, ls->ls_states);
  return ls;
}

void cm_update_group_loanstat(cmop deal) {
  for (int32_t gno = 0; gno <= deal->top_groupno; ++gno) {
    group *g = cm_resolve_groupno(deal, gno);
    if (!g) continue;
    // The group's loans are the pools its tree holds.
    g->gp_nloans = g->gp_npools_tree;
    loanstat **slots = g->run.gp_loanstat;
    cm_free_loanstatp(deal, &slots[CMO_GP_NLOANSTATS - 1]);
    std::move_backward(slots, slots + CMO_GP_NLOANSTATS - 1, slots + CMO_GP_NLOANSTATS);
    slots[0] = deal->closing_sched_flag ? cm_copy_update_loanstat(deal, g->lstat_tables[0])
                                        : cm_make_cur_group_loanstat(deal, g);
  }
}

void cm_init_group_loanstat(cmop deal, int32_t use_latest_update) {
  const cfassum *cfa = deal->run.ocmo_cfassump;
  const int32_t setting = use_latest_update && cfa ? cfa->cfa_use_hist_delinq : 0;
  for (int32_t gno = 0; gno <= deal->top_groupno; ++gno) {
    group *g = cm_resolve_groupno(deal, gno);
    if (!g) continue;
    // The group's loans are the pools its tree holds.
    g->gp_nloans = g->gp_npools_tree;
    loanstat **slots = g->run.gp_loanstat;
    for (int32_t k = 0; k < CMO_GP_NLOANSTATS; ++k) cm_free_loanstatp(deal, &slots[k]);
    if (setting == CMO_HIST_DELINQ_UPDATE_FILE)
      for (int32_t k = 0; k < CMO_GP_NLOANSTATS; ++k)
        slots[k] = cm_copy_update_loanstat(deal, g->lstat_tables[k]);
    else if (setting == CMO_HIST_DELINQ_VECTORS)
      slots[0] = cm_make_cur_group_loanstat(deal, g);
  }
}
