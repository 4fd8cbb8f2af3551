// The loan-value define-variable sums of a pool cluster (see collateral/clustering/loanval_sums.h).
#include "collateral/clustering/loanval_sums.h"

#include <vector>

#include "deal/items/definevar.h"
#include "deal/items/loanval_store.h"
#include "deal/items/pool_side_records.h"

namespace {

// The period whose COLLAT LOANVAL values a cluster sums: the values a loan is given with.
constexpr int32_t kFirstPeriod = 0;

bool is_static_loanval(const definevar *v) {
  return v->kind == CMO_DEFVAR_STATIC && v->subkind == CMO_STATIC_LOANVAL;
}
bool is_collat_loanval(const definevar *v) {
  return v->kind == CMO_DEFVAR_COLLAT && v->subkind == CMO_COLLAT_LOANVAL;
}

// The variable's slot in `sums`, made to the anchor's size on first use; NULL for a slot the
// anchor does not hold.
double *slot(std::vector<double> &sums, const cm_loanval_anchor *a, int32_t id) {
  if (!a || id < 0 || id >= a->count) return nullptr;
  if (sums.empty()) sums.assign(static_cast<size_t>(a->count), 0.0);
  return &sums[static_cast<size_t>(id)];
}

void add(const definevar *v, double value, double w, double *sum) {
  if (!sum) return;
  switch (v->cluster_method) {
  case CMO_LOANVAL_CLUSTER_WAVG:
    *sum += value * w;
    break;
  case CMO_LOANVAL_CLUSTER_SEPARATE:
    *sum = value;
    break;
  default:
    *sum += value;
  }
}

double averaged(const definevar *v, double sum, double Wb) {
  return v->cluster_method == CMO_LOANVAL_CLUSTER_WAVG ? sum / Wb : sum;
}

// Writes the representative's COLLAT row of the first period: the first value makes the row,
// the later ones fill it; the store's current row is left as it was.
struct collat_row_writer {
  cmop deal;
  pool *rep;
  cm_loanval_anchor *anchor;
  double *saved;
  bool made = false;
  collat_row_writer(cmop d, pool *r)
      : deal(d), rep(r), anchor(d->define.definevar_loanval_anchor),
        saved(anchor ? anchor->current : nullptr) {}
  ~collat_row_writer() {
    if (anchor) anchor->current = saved;
  }
  collat_row_writer(const collat_row_writer &) = delete;
  collat_row_writer &operator=(const collat_row_writer &) = delete;
  void write(int32_t id, double value) {
    cm_access_collat_loanval_definevar(deal, anchor, kFirstPeriod, id, &value, made ? 0 : 1, rep);
    made = true;
  }
};

} // namespace

void cm_cluster_accum_loanvals(cmop deal, const pool *pip, double w, pclp acc) {
  if (!pip->pi_cmpiservp || !pip->pi_cmpiservp->cmpiserv_loanvalp) return;
  const cm_loanval_anchor *statics = deal->define.definevar_staticloanval_anchor;
  const cm_loanval_anchor *collats = deal->define.definevar_loanval_anchor;
  for (const definevar *v = deal->definevars; v; v = v->next) {
    if (is_static_loanval(v))
      add(v, cm_get_static_loanval_definevar(deal, pip, v->dv_count), w,
          slot(acc->pcl_dv_serv, statics, v->dv_count));
    else if (is_collat_loanval(v))
      add(v, cm_access_pip_collat_loanval_definevar(deal, pip, kFirstPeriod, v->dv_count), w,
          slot(acc->pcl_dv_coll, collats, v->dv_count));
  }
}

void cm_cluster_waccum_loanvals(cmop deal, const pcl *acc, double Wb, pool *rep) {
  if (acc->pcl_dv_serv.empty() && acc->pcl_dv_coll.empty()) return;
  collat_row_writer collat(deal, rep);
  const auto value_of = [&](const definevar *v, const std::vector<double> &sums, double &out) {
    const size_t id = static_cast<size_t>(v->dv_count);
    if (v->dv_count < 0 || id >= sums.size() || sums[id] == 0.0) return false;
    if (v->cluster_method == CMO_LOANVAL_CLUSTER_WAVG && Wb <= 0.0) return false;
    out = averaged(v, sums[id], Wb);
    return true;
  };
  for (const definevar *v = deal->definevars; v; v = v->next) {
    double value = 0.0;
    if (is_static_loanval(v) && value_of(v, acc->pcl_dv_serv, value))
      cm_set_static_loanval_definevar(deal, rep, v->dv_count, &value);
    else if (is_collat_loanval(v) && value_of(v, acc->pcl_dv_coll, value))
      collat.write(v->dv_count, value);
  }
}
