// The COLLAT define-variables of pools run on pool workers (see
// collateral/run/worker_definevars.h).
#include "collateral/run/worker_definevars.h"

#include <algorithm>

#include "collateral/run/collat_definevars.h"
#include "deal/items/collat_definevar_timing.h"
#include "deal/items/standardized_vars.h"
#include "deal/runstate/collat_run_fields.h"
#include "symbols/collateral/collat_definevar_accum.h"

namespace {

bool is_max(const definevar *dv) { return dv->subkind == CMO_COLLAT_MAX; }

double start_of(const definevar *dv) {
  return is_max(dv) ? CMO_COLLAT_MAX_START : CMO_COLLAT_MIN_START;
}

// The vector of keys a MIN or MAX variable ranks by, or NULL for a variable without a ranked
// list (its one value is the cell itself).
double **rank_keys(const definevar *dv) {
  if (!dv->dv_rank_expr && dv->dv_nrank < 1) return nullptr;
  return dv->dv_rank_expr ? dv->dv_vrank_key : dv->dv_vrank_val;
}

// The entries a pool put into a MIN or MAX variable's cell: reset cells hold the start value,
// so each entry that differs is one the pool's loan added (best first).
void take_extreme(const cmo_definevar_pair &pr, int32_t p, cmo_pool_definevars &out) {
  const definevar *dv = pr.copy;
  const double start = start_of(dv);
  double **keys = rank_keys(dv);
  if (!keys) {
    if (dv->vvals[p] != start) out.shares.push_back({pr.deal, p, dv->vvals[p], 0.0});
    return;
  }
  double **values = dv->dv_vrank_val;
  if (!values || dv->dv_nrank < 1) return;
  for (int32_t i = 0; i < dv->dv_nrank && keys[i][p] != start; ++i)
    out.shares.push_back({pr.deal, p, values[i][p], keys[i][p]});
}

void take_stsum(const cmo_definevar_pair &pr, int32_t p, cmo_pool_definevars &out) {
  const definevar *dv = pr.copy;
  if (!dv->vstsum || p >= dv->n_stsum) return;
  for (definevar_stsum_node *e = dv->vstsum[p]; e; e = e->next) {
    out.shares.push_back({pr.deal, p, e->value, 0.0});
    const double *keys = cm_stsum_keys(e);
    out.stsum_keys.insert(out.stsum_keys.end(), keys, keys + std::max(dv->n_stsum_keys, 0));
  }
}

// The pool's values of one variable at one period; a cell the pool added nothing into (a sum
// of 0 with no weight) has no share, as adding 0 leaves a sum as it is.
void take_cell(const cmo_definevar_pair &pr, int32_t p, cmo_pool_definevars &out) {
  const definevar *dv = pr.copy;
  switch (dv->subkind) {
  case CMO_COLLAT_SUM:
    if (dv->vvals[p] != 0.0) out.shares.push_back({pr.deal, p, dv->vvals[p], 0.0});
    return;
  case CMO_COLLAT_WT_BY_PREVBAL:
  case CMO_COLLAT_WT_BY_CURBAL:
  case CMO_COLLAT_WT_BY:
  case CMO_COLLAT_AVG: {
    const double w = dv->vweights ? dv->vweights[p] : 0.0;
    if (dv->vvals[p] != 0.0 || w != 0.0) out.shares.push_back({pr.deal, p, dv->vvals[p], w});
    return;
  }
  case CMO_COLLAT_MIN:
  case CMO_COLLAT_MAX: take_extreme(pr, p, out); return;
  case CMO_COLLAT_STSUM: take_stsum(pr, p, out); return;
  default: return;
  }
}

// Adds one STSUM share as a new entry of the deal's variable, which sorts it in or adds it to
// the entry of equal keys.
void add_stsum(cmop deal, const cmo_definevar_share &s, const double *keys) {
  definevar_stsum_node *entry = cm_new_stsum_entry(deal, s.dv);
  if (!entry) return;
  std::copy(keys, keys + std::max(s.dv->n_stsum_keys, 0), cm_stsum_keys(entry));
  entry->value = s.value;
  cm_access_collat_stsum_definevar(deal, s.per, s.dv, entry, 0);
}

} // namespace

std::vector<cmo_definevar_pair> cm_worker_definevar_pairs(cmop deal, cmop copy) {
  std::vector<cmo_definevar_pair> pairs;
  for (definevar *dv = copy->definevars; dv; dv = dv->next) {
    if (dv->kind != CMO_DEFVAR_COLLAT || dv->subkind == CMO_COLLAT_LOANVAL || !dv->vvals) continue;
    definevar *mine = nullptr;
    cm_definevarp_from_bucketno(deal, dv->symvar_slot, &mine, nullptr);
    if (mine && mine->kind == CMO_DEFVAR_COLLAT && mine->subkind == dv->subkind && mine->vvals)
      pairs.push_back({dv, mine});
  }
  return pairs;
}

void cm_take_pool_definevars(cmop deal, cmop copy, const std::vector<cmo_definevar_pair> &pairs,
                             cmo_pool_definevars &out) {
  int32_t &highest = cm_collat_run(copy).max_accum_per;
  out.max_accum_per = highest;
  highest = 0;
  const int32_t last = std::min(deal->vect_len, copy->vect_len);
  for (const cmo_definevar_pair &pr : pairs)
    for (int32_t p = 1; p <= last; ++p) {
      if (!cm_collat_definevar_applies(copy, pr.copy, p)) continue;
      take_cell(pr, p, out);
      cm_init_one_collat_definevars_1per(copy, pr.copy, p);
    }
}

void cm_add_pool_definevars(cmop deal, const cmo_pool_definevars &in) {
  const double *keys = in.stsum_keys.data();
  for (const cmo_definevar_share &s : in.shares) {
    definevar *dv = s.dv;
    double *cell = dv->vvals + s.per;
    switch (dv->subkind) {
    case CMO_COLLAT_SUM: *cell += s.value; break;
    case CMO_COLLAT_MIN:
    case CMO_COLLAT_MAX:
      cm_accum_collat_minmax_definevar(deal, dv, s.per, s.value, s.second, cell, is_max(dv));
      break;
    case CMO_COLLAT_STSUM:
      add_stsum(deal, s, keys);
      keys += std::max(dv->n_stsum_keys, 0);
      break;
    default: // the weighted sums and the average
      *cell += s.value;
      if (dv->vweights) dv->vweights[s.per] += s.second;
      break;
    }
  }
  int32_t &highest = cm_collat_run(deal).max_accum_per;
  highest = std::max(highest, in.max_accum_per);
}
