// Accumulation of one loan's period into the COLLAT define-variables (see
// symbols/collateral/collat_definevar_accum.h).
#include "symbols/collateral/collat_definevar_accum.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "deal/errors/entity_errors.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/collat_definevar_timing.h"
#include "deal/items/definevar.h"
#include "deal/items/group_record.h"
#include "deal/items/loanval_store.h"
#include "deal/items/lookups.h"
#include "deal/items/pool_record.h"
#include "deal/items/pools.h"
#include "deal/items/symvar_table.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/trace_settings_fields.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/loan_work_balance.h"
#include "deal/runstate/memory_blocks.h"
#include "parser/front/expr_eval.h"
#include "symbols/collateral/simple_loan_symbols.h"
#include "util/restore_on_exit.h"

const char CMO_MSG_COLLAT_BAD_KIND[] = "CM_MB_USER_1PER_FCN: bad collat";
const char CMO_MSG_STSUM_BAD_ACCESS[] = "CM_ACCESS_COLLAT_STSUM_DEFINEVAR: bad access_code";
const char CMO_MSG_STSUM_NO_LIST[] =
    "CM_ACCESS_COLLAT_STSUM_DEFINEVAR: no list for period %d of COLLAT STSUM variable %s";

namespace {

// Keys in this band are compared exactly; all others within a tolerance relative to the new key.
constexpr double kExactKeyLow = 4.496e-23;
constexpr double kExactKeyHigh = 4.49699999e-23;
constexpr double kKeyAbsTolerance = 1e-32;
constexpr double kKeyRelTolerance = 1e-10;

bool applies(cmop deal, const definevar *dv, int32_t per, pool *pip) {
  if (dv->kind != CMO_DEFVAR_COLLAT || !cm_collat_definevar_applies(deal, dv, per)) return false;
  return dv->group <= 0 || cm_pool_is_in_group_collatper(deal, pip, dv->group, per) != 0;
}

// One loan's evaluation context: the deal, the loan, its memory block and work record (NULL at
// parse time) and the period.
struct loan_ctx {
  cmop deal;
  pool *pip;
  mb *block;
  mb_work *work;
  int32_t per;
  mutable bool loanval_row_made = false; // the loan's LOANVAL row of the period exists

  double eval(char *expr) const {
    return cm_eval_pool_expr_collatper(deal, pip, work, expr, per, block);
  }
  // The variable's own expression, evaluated with the variable marked as the one being
  // accumulated (a COLLAT sum may not be read inside another).
  double eval_under(const definevar *dv, char *expr) const {
    const cm_restore_on_exit<int32_t> marked(deal->syms.collat_accum_var, dv->symvar_slot);
    return eval(expr);
  }
};

// The loan's balance at the period's start (its parse-time balance without a work record).
double prev_balance(const loan_ctx &c) {
  if (const wad *m = c.work ? c.work->w_wadp : nullptr) return m->wad_prevbal + m->wad_prev_nonpbal;
  return cm_pool_balance(c.pip);
}

// The loan's balance at the period's end, its non-principal parts included.
double cur_balance(const loan_ctx &c) {
  if (!c.work) return cm_pool_balance(c.pip);
  return c.work->fx.w_balance + cm_work_nonpbal(c.work->fx);
}

double *cell_of(double *v, int32_t per) { return v ? v + per : nullptr; }

// What one variable's accumulation did, for the trace: the value and its weight.
struct added {
  double x = 0.0;
  double w = 1.0;
};

added weighted(const loan_ctx &c, definevar *dv, double base, double *cell) {
  added a;
  if (base == 0.0) return a;
  a.w = base * c.pip->pi_pct * 0.01;
  a.x = c.eval_under(dv, dv->formula);
  *cell += a.x * a.w;
  if (double *w = cell_of(dv->vweights, c.per)) *w += a.w;
  return a;
}

added by_weight_expr(const loan_ctx &c, definevar *dv, double *cell) {
  added a;
  a.w = c.eval(dv->dv_weight_expr);
  if (a.w == 0.0) return a;
  a.x = c.eval_under(dv, dv->formula);
  *cell += a.x * a.w;
  if (double *w = cell_of(dv->vweights, c.per)) *w += a.w;
  return a;
}

// Stores a non-zero loan value of the period: the loan's first one makes its row of the period
// (linked to the loan, so that the per-loan reads find it), the later ones fill that row. The
// store made by the DEFINE parser is sized for the periods when it is first filled, as the
// deal's vectors are sized only once the deal is parsed.
void loanval(const loan_ctx &c, definevar *dv, double x) {
  if (x == 0.0) return;
  cm_loanval_anchor *a = c.deal->define.definevar_loanval_anchor;
  if (a && c.per >= a->nperiods) {
    a->nperiods = std::max(c.per, c.deal->vect_len) + 1;
    a->chains.resize(static_cast<size_t>(a->nperiods));
  }
  const int32_t create = c.loanval_row_made ? 0 : 1;
  cm_access_collat_loanval_definevar(c.deal, a, c.per, dv->dv_count, &x, create, c.pip);
  c.loanval_row_made = true;
}

void stsum(const loan_ctx &c, definevar *dv, added &a) {
  definevar_stsum_node *entry = cm_new_stsum_entry(c.deal, dv);
  if (!entry) return;
  double *keys = cm_stsum_keys(entry);
  for (int32_t i = 0; i < dv->n_stsum_keys; ++i) keys[i] = c.eval(dv->dv_expr_vector[i]);
  entry->value = a.x = c.eval(dv->formula);
  cm_access_collat_stsum_definevar(c.deal, c.per, dv, entry, 0);
}

added accumulate(const loan_ctx &c, definevar *dv, double *cell) {
  added a;
  switch (dv->subkind) {
  case CMO_COLLAT_SUM:
    a.x = dv->dv_simple_code
              ? cmo_eval_simple_pool_symnames(c.deal, dv->dv_simple_code, 0, c.pip, c.block)
              : c.eval_under(dv, dv->formula);
    *cell += a.x;
    return a;
  case CMO_COLLAT_WT_BY_PREVBAL: return weighted(c, dv, prev_balance(c), cell);
  case CMO_COLLAT_WT_BY_CURBAL: return weighted(c, dv, cur_balance(c), cell);
  case CMO_COLLAT_WT_BY: return by_weight_expr(c, dv, cell);
  case CMO_COLLAT_AVG:
    a.x = c.eval_under(dv, dv->formula);
    *cell += a.x;
    if (double *w = cell_of(dv->vweights, c.per)) *w += 1.0;
    return a;
  case CMO_COLLAT_MIN:
  case CMO_COLLAT_MAX: {
    a.x = c.eval(dv->formula);
    const double key = dv->dv_rank_expr ? c.eval(dv->dv_rank_expr) : 0.0;
    cm_accum_collat_minmax_definevar(c.deal, dv, c.per, a.x, key, cell,
                                     dv->subkind == CMO_COLLAT_MAX);
    return a;
  }
  case CMO_COLLAT_LOANVAL:
    a.x = c.eval(dv->formula);
    loanval(c, dv, a.x);
    return a;
  case CMO_COLLAT_STSUM: stsum(c, dv, a); return a;
  default:
    cm_errdie(c.deal, CMO_ERRCHK_FATAL, nullptr, CMO_MSG_COLLAT_BAD_KIND, nullptr, nullptr);
    return a;
  }
}

// The deal debugger's per-loan line of a variable: the debugger's output is not joined to the
// collateral runs yet, so a deal tracing them stops here rather than run untraced.
void trace(cmop deal) {
  const cmo_dbginfo *d = deal->cmo_dbginfop.get();
  if (d && d->dbg_enabled && d->dbg_collat_detail && !d->dbg_suppressed)
    cm_not_supported(deal, "The deal debugger trace of", "COLLAT define-variable accumulation");
}

// -1: `a` sorts before `b`, 1 after, 0 equal keys.
int compare_key(double a, double b) {
  if (a >= kExactKeyLow && a <= kExactKeyHigh) return a > b ? 1 : a < b ? -1 : 0;
  const double t = kKeyAbsTolerance + std::fabs(a) * kKeyRelTolerance;
  if (std::fabs(a - b) > t) return a < b ? -1 : 1;
  return 0;
}

// A variable without keys sorts every new entry after the existing ones.
int compare_tuple(definevar_stsum_node *a, definevar_stsum_node *b, int32_t nkeys) {
  if (nkeys <= 0) return 1;
  const double *ka = cm_stsum_keys(a), *kb = cm_stsum_keys(b);
  for (int32_t i = 0; i < nkeys; ++i)
    if (const int r = compare_key(ka[i], kb[i])) return r;
  return 0;
}

} // namespace

void cm_accum_collat_definevars_1per(cmop deal, int32_t per, pool *pip, mb *block) {
  if (pip->pi_category == CMO_POOL_CAT_CASH || pip->pi_category == CMO_POOL_CAT_PSEUDO) return;
  const group *g = cm_group_at(deal, pip->pi_groupno);
  if (!g) {
    cm_group_errdieno(deal, pip->pi_groupno);
    return;
  }
  const loan_ctx c{deal, pip, block, block ? block->mb_workp : nullptr, per};
  for (definevar *dv = deal->definevars; dv; dv = dv->next) {
    if (!applies(deal, dv, per, pip)) continue;
    double *cell = cell_of(dv->vvals, per);
    if (!cell) continue;
    accumulate(c, dv, cell);
    trace(deal);
  }
}

void cm_accum_collat_definevars_1per_shifted(cmop deal, int32_t k, int32_t per, pool *pip,
                                             mb *block) {
  mb_work *w = block ? block->mb_workp : nullptr;
  if (k != 0 || !w) {
    cm_accum_collat_definevars_1per(deal, per, pip, block);
    return;
  }
  const cm_restore_on_exit<double> keep(w->fx.w_def_amt, 0.0);
  cm_accum_collat_definevars_1per(deal, per, pip, block);
}

definevar_stsum_node *cm_new_stsum_entry(cmop deal, const definevar *dv) {
  const int32_t nkeys = dv->n_stsum_keys > 0 ? dv->n_stsum_keys : 0;
  const int64_t bytes = static_cast<int64_t>(sizeof(definevar_stsum_node)) + nkeys * 8;
  void *block = cmo_alloc_vector<char>(deal, bytes);
  return block ? new (block) definevar_stsum_node{} : nullptr;
}

void cm_access_collat_stsum_definevar(cmop deal, int32_t per, definevar *dv,
                                      definevar_stsum_node *entry, int32_t access_code) {
  if (access_code != 0) {
    cmo_release(deal, entry);
    cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, CMO_MSG_STSUM_BAD_ACCESS, nullptr, nullptr);
    return;
  }
  // The lists are sized with the variable's value vector, so a period without a list means the
  // store was never made or is shorter than the run: losing the entry would lose the loan's sum.
  if (!dv->vstsum || per < 0 || per >= dv->n_stsum) {
    cmo_release(deal, entry);
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_STSUM_NO_LIST, per,
               cm_show_varname(deal, dv->symvar_slot));
    return;
  }
  definevar_stsum_node **link = &dv->vstsum[per];
  while (definevar_stsum_node *e = *link) {
    const int order = compare_tuple(entry, e, dv->n_stsum_keys);
    if (order < 0) break;
    if (order == 0) {
      e->value += entry->value;
      cmo_release(deal, entry);
      return;
    }
    link = &e->next;
  }
  entry->next = *link;
  *link = entry;
}

void cm_accum_collat_minmax_definevar(cmop, definevar *dv, int32_t per, double v, double key,
                                      double *cell, int is_max) {
  const auto better = [is_max](double a, double b) { return is_max ? a > b : a < b; };
  const int32_t n = dv->dv_nrank;
  if (!dv->dv_rank_expr && n < 1) {
    if (better(v, *cell)) *cell = v;
    return;
  }
  double **values = dv->dv_vrank_val;
  double **keys = dv->dv_rank_expr ? dv->dv_vrank_key : values;
  if (!values || !keys || n < 1) return;
  if (keys == values) key = v;
  for (int32_t i = 0; i < n; ++i) {
    if (!better(key, keys[i][per])) continue;
    std::swap(key, keys[i][per]);
    if (keys != values) std::swap(v, values[i][per]);
  }
  *cell = values[n - 1][per];
}
