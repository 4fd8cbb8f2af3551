// The prepayment-penalty part of a pool cluster (see collateral/clustering/penalty_sums.h).
#include "collateral/clustering/penalty_sums.h"

#include <algorithm>
#include <cstring>

#include "collateral/clustering/clusterable_expr.h"
#include "collateral/clustering/feature_keys.h"
#include "collateral/clustering/penalty_keys.h"
#include "deal/items/pool_side_records.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/assumptions.h"

namespace {

bool keeps_detail(const cmo *deal) {
  return deal->clus.wavg_in_progress || (deal->cluster && deal->cluster->cluster_prepaypenalty);
}

template <typename T> T *copy_vector(cmop deal, const T *from, int32_t n) {
  if (!from) return nullptr;
  T *to = cmo_alloc_vector<T>(deal, n);
  if (to) std::memcpy(to, from, sizeof(T) * static_cast<size_t>(n));
  return to;
}

// Gives the record periods 0 to n at least, the new ones 0; false when the allocation fails.
bool grow(cmop deal, ymp *y, int32_t n) {
  if (y->ym_flags && n <= y->ym_n) return true;
  const int32_t len = std::max(n, y->ym_flags ? y->ym_n : 0);
  int32_t *flags = cmo_alloc_vector<int32_t>(deal, len + 1);
  double *values = cmo_alloc_vector<double>(deal, len + 1);
  if (!flags || !values) {
    cmo_release(deal, flags);
    cmo_release(deal, values);
    return false;
  }
  std::fill(flags, flags + len + 1, 0);
  std::fill(values, values + len + 1, 0.0);
  if (y->ym_flags) {
    std::copy(y->ym_flags, y->ym_flags + y->ym_n + 1, flags);
    std::copy(y->ym_penalties, y->ym_penalties + y->ym_n + 1, values);
  }
  cmo_release(deal, y->ym_flags);
  cmo_release(deal, y->ym_penalties);
  y->ym_flags = flags;
  y->ym_penalties = values;
  y->ym_n = len;
  return true;
}

// Adds the member's schedule from its age on into the kept sums.
void add_from_age(cmop deal, const ymp *y, int32_t wala, double w, int32_t t, pcl *acc) {
  const int32_t age = std::max(wala, 0);
  const int32_t n = y->ym_n - age;
  if (!acc->pcl_ymp) acc->pcl_ymp = cm_cpymalloc_ym(deal, y, false);
  if (!acc->pcl_ymp) return;
  // The type is kept even when this member's penalty is shorter than its age, so that the
  // copy counts as sums and later members still add to it.
  acc->pcl_ym_type = t;
  if (n < 0 || !grow(deal, acc->pcl_ymp, n)) return;
  double *sums = acc->pcl_ymp->ym_penalties;
  for (int32_t k = 0; k <= n; ++k) {
    if (t == CMO_YM_YM)
      sums[k] += y->ym_flags[k + age] == CMO_YM_YM ? w : 0.0;
    else
      sums[k] += w * y->ym_penalties[k + age];
  }
}

// The representative's schedule from the sums: periods 0 to a (its age) take the first sum,
// period a + k the k-th, each over W; every period has the summed type.
ymp *from_sums(cmop deal, const pcl *acc, double W, int32_t a) {
  const ymp *sums = acc->pcl_ymp;
  const int32_t L = sums->ym_n;
  ymp *y = cm_cpymalloc_ym(deal, sums, false);
  if (!y || !grow(deal, y, L + a)) {
    cm_free_ymp(deal, y);
    return nullptr;
  }
  const bool ym = acc->pcl_ym_type == CMO_YM_YM;
  for (int32_t i = 0; i <= L + a; ++i) y->ym_flags[i] = acc->pcl_ym_type;
  for (int32_t i = 0; i <= a; ++i) y->ym_penalties[i] = ym ? 1.0 : sums->ym_penalties[0] / W;
  for (int32_t k = 1; k < L; ++k) y->ym_penalties[a + k] = sums->ym_penalties[k] / W;
  y->free_from = L + a;
  return y;
}

// Adds the values of the member's YM_FORMULA x w when clustering averages the formula.
void add_formula_values(cmop deal, const ymp *y, double w, pclp acc) {
  int32_t n = 0;
  double values[CM_CLUSTERABLE_NVALUES];
  if (!cm_expr_is_clusterable(deal, y->ym_formula, nullptr, &n, values)) return;
  if (acc->pcl_ym_nvalues == 0) acc->pcl_ym_nvalues = n;
  for (int32_t i = 0; i < acc->pcl_ym_nvalues; ++i) acc->pcl_ym_values[i] += values[i] * w;
}

// Rewrites the representative's averaged YM_FORMULA from the members' values over W.
void averaged_formula(cmop deal, const pcl *acc, double W, ymp *y) {
  if (acc->pcl_ym_nvalues <= 0 || !cm_expr_is_clusterable(deal, y->ym_formula, nullptr, nullptr, nullptr))
    return;
  cm_update_clusterable_expr(deal, &y->ym_formula, acc->pcl_ym_values[0] / W,
                             acc->pcl_ym_values[1] / W);
}

} // namespace

ymp *cm_cpymalloc_ym(cmop deal, const ymp *from, bool with_vectors) {
  ymp *to = cmo_alloc_record<ymp>(deal);
  if (!to) return nullptr;
  to->free_from = from->free_from;
  // The formulas are shared: each holder drops its own link.
  to->ym_formula = expr_add_link(from->ym_formula);
  to->lockout_when = expr_add_link(from->lockout_when);
  to->limit_balance = expr_add_link(from->limit_balance);
  to->limit_amount = expr_add_link(from->limit_amount);
  if (!with_vectors) return to;
  to->ym_n = from->ym_n;
  to->ym_flags = copy_vector(deal, from->ym_flags, from->ym_n + 1);
  to->ym_penalties = from->ym_penalties == CMO_ZEROVECT
                         ? CMO_ZEROVECT
                         : copy_vector(deal, from->ym_penalties, from->ym_n + 1);
  return to;
}

void cm_cluster_accum_ym(cmop deal, const pool *pip, double w, pclp acc) {
  const ymp *y = pip->pi_ymp;
  if (!y) return;
  if (keeps_detail(deal)) {
    if (!acc->pcl_ymp) acc->pcl_ymp = cm_cpymalloc_ym(deal, y);
    return;
  }
  // A penalty that has run out by the member's age adds nothing, unless a further formula
  // keeps it in force.
  const bool run_out = y->free_from > 0 && y->free_from <= pip->pi_wala + 1;
  if (run_out && !cm_ym_has_further_formula(y)) return;
  add_formula_values(deal, y, w, acc);
  const int32_t t = ym_vecttype(y, pip->pi_wala);
  if (run_out || y->ym_n <= 0 || !y->ym_flags || !cm_ym_plain_type(t)) {
    if (!acc->pcl_ymp) acc->pcl_ymp = cm_cpymalloc_ym(deal, y);
    return;
  }
  // The first member's record decides: a whole copy kept stays as it is.
  if (acc->pcl_ymp && acc->pcl_ym_type == 0) return;
  add_from_age(deal, y, pip->pi_wala, w, t, acc);
}

void cm_cluster_waccum_ym(cmop deal, const pcl *acc, double W, pool *rep) {
  if (!acc->pcl_ymp || W == 0.0) return;
  ymp *copy = acc->pcl_ym_type != 0 ? from_sums(deal, acc, W, std::max(rep->pi_wala, 0))
                                    : cm_cpymalloc_ym(deal, acc->pcl_ymp);
  if (!copy) return;
  cm_free_ymp(deal, rep->pi_ymp);
  rep->pi_ymp = copy;
  averaged_formula(deal, acc, W, copy);
}
