// The prepayment-penalty part of a pool cluster (see collateral/clustering/penalty_sums.h).
#include "collateral/clustering/penalty_sums.h"

#include <cstring>

#include "collateral/clustering/cluster_unbuilt.h"
#include "deal/items/pool_side_records.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/assumptions.h"

namespace {

bool has_formula(const ymp *y) {
  return y->ym_formula || y->lockout_when || y->limit_balance || y->limit_amount;
}

bool keeps_detail(const cmo *deal) {
  return deal->clus.wavg_in_progress || (deal->cluster && deal->cluster->cluster_prepaypenalty);
}

template <typename T> T *copy_vector(cmop deal, const T *from, int32_t n) {
  if (!from) return nullptr;
  T *to = cmo_alloc_vector<T>(deal, n);
  if (to) std::memcpy(to, from, sizeof(T) * static_cast<size_t>(n));
  return to;
}

} // namespace

ymp *cm_cpymalloc_ym(cmop deal, const ymp *from) {
  ymp *to = cmo_alloc_record<ymp>(deal);
  if (!to) return nullptr;
  to->ym_n = from->ym_n;
  to->free_from = from->free_from;
  to->ym_flags = copy_vector(deal, from->ym_flags, from->ym_n + 1);
  to->ym_penalties = from->ym_penalties == CMO_ZEROVECT
                         ? CMO_ZEROVECT
                         : copy_vector(deal, from->ym_penalties, from->ym_n + 1);
  return to;
}

void cm_cluster_accum_ym(cmop deal, const pool *pip, pclp acc) {
  const ymp *y = pip->pi_ymp;
  if (!y || acc->pcl_ymp) return;
  // Without penalty detail a penalty that has run out by the member's age adds nothing.
  const bool running = y->free_from <= 0 || y->free_from > pip->pi_wala + 1 || has_formula(y);
  if (!keeps_detail(deal) && !running) return;
  if (has_formula(y)) {
    cm_cluster_unbuilt(deal, "Prepayment-penalty formulas of cluster members");
    return;
  }
  if (!keeps_detail(deal)) {
    cm_cluster_unbuilt(deal, "Prepayment-penalty sums of cluster members");
    return;
  }
  acc->pcl_ymp = cm_cpymalloc_ym(deal, y);
}

void cm_cluster_waccum_ym(cmop deal, const pcl *acc, pool *rep) {
  if (!acc->pcl_ymp) return;
  ymp *copy = cm_cpymalloc_ym(deal, acc->pcl_ymp);
  if (!copy) return;
  cm_free_ymp(deal, rep->pi_ymp);
  rep->pi_ymp = copy;
}
