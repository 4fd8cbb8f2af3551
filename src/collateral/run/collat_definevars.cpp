// Collateral define-variable resets (see collateral/run/collat_definevars.h).
#include "collateral/run/collat_definevars.h"

#include "deal/items/collat_definevar_timing.h"
#include "deal/items/loanval_store.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/memory_blocks.h"

namespace {

// A cell of a per-period vector, when the vector exists and has it.
void set_cell(cmop deal, double *v, int32_t period, double value) {
  if (v && period >= 0 && period < deal->vect_len + CMO_VECT_TAIL) v[period] = value;
}

// A minimum starts at 9e20 and a maximum at -9e20, so the first ordinary value compared replaces
// the start. The ranked entries get the same start; when the variable has rank keys only those are
// reset, and the ranked values stay as they were.
void reset_extreme(cmop deal, definevar *dv, int32_t period, double start) {
  set_cell(deal, dv->vvals, period, start);
  double **ranked = dv->dv_vrank_key ? dv->dv_vrank_key : dv->dv_vrank_val;
  if (!ranked) return;
  for (int32_t i = 0; i < dv->dv_nrank; ++i) set_cell(deal, ranked[i], period, start);
}

// Frees the summary-statistic entries of one period.
void free_stsum_1per(cmop deal, definevar *dv, int32_t period) {
  // The list heads have their own length, n_stsum, so the vector bound used by set_cell does not
  // serve here.
  if (!dv->vstsum || period < 0 || period >= dv->n_stsum) return;
  // The head moves on before its node is released, so the list stays valid throughout and ends
  // null; a second reset of the period finds nothing to free.
  while (definevar_stsum_node *node = dv->vstsum[period]) {
    dv->vstsum[period] = node->next;
    cmo_release(deal, node);
  }
}

// The deal has variables that a run resets: COLLAT or PERIOD_STICKY ones.
bool has_run_variables(cmop deal) {
  for (const definevar *dv = deal->definevars; dv; dv = dv->next) {
    if (dv->kind == CMO_DEFVAR_COLLAT) return true;
    if (dv->kind == CMO_DEFVAR_DYNAMIC && dv->subkind == CMO_DYNAMIC_PERIOD_STICKY) return true;
  }
  return false;
}

} // namespace

void cm_init_one_collat_definevars_1per(cmop deal, definevar *dv, int32_t period) {
  switch (dv->subkind) {
  case CMO_COLLAT_SUM: set_cell(deal, dv->vvals, period, 0.0); break;
  case CMO_COLLAT_WT_BY_PREVBAL:
  case CMO_COLLAT_WT_BY_CURBAL:
  case CMO_COLLAT_WT_BY:
  case CMO_COLLAT_AVG:
    set_cell(deal, dv->vweights, period, 0.0);
    set_cell(deal, dv->vvals, period, 0.0);
    break;
  case CMO_COLLAT_MIN: reset_extreme(deal, dv, period, CMO_COLLAT_MIN_START); break;
  case CMO_COLLAT_MAX: reset_extreme(deal, dv, period, CMO_COLLAT_MAX_START); break;
  case CMO_COLLAT_STSUM: free_stsum_1per(deal, dv, period); break;
  // The period's loan rows go, so that a loan given no value this time reads 0 again.
  case CMO_COLLAT_LOANVAL: cm_free_loanval_list(deal, period); break;
  default: break;
  }
}

// Kinds other than COLLAT and PERIOD_STICKY keep their values.
void cm_init_collat_definevars_1per(cmop deal, int32_t period) {
  for (definevar *dv = deal->definevars; dv; dv = dv->next) {
    if (dv->kind == CMO_DEFVAR_COLLAT) {
      if (cm_collat_definevar_applies(deal, dv, period)) cm_init_one_collat_definevars_1per(deal, dv, period);
    } else if (dv->kind == CMO_DEFVAR_DYNAMIC && dv->subkind == CMO_DYNAMIC_PERIOD_STICKY &&
               period < dv->n_period_vals) {
      // A sticky cache may be shorter than the deal's vectors, so its n_period_vals is tested
      // first; set_cell alone would let a period past its end through.
      set_cell(deal, dv->vvals, period, CMO_PERIOD_STICKY_UNSET);
    }
  }
}

// Unlike has_run_variables, this ignores PERIOD_STICKY variables: the pool run asks it whether a
// child's periods must be accumulated, and sticky caches take no part in that.
bool cm_has_collat_definevars(const cmo *deal) {
  for (const definevar *dv = deal->definevars; dv; dv = dv->next)
    if (dv->kind == CMO_DEFVAR_COLLAT) return true;
  return false;
}

void cm_init_definevar(cmop deal) {
  // Without such variables max_accum_per also keeps its value.
  if (!has_run_variables(deal)) return;
  cm_collat_run(deal).max_accum_per = 0;
  for (int32_t p = 1; p <= deal->vect_len; ++p) cm_init_collat_definevars_1per(deal, p);
}
