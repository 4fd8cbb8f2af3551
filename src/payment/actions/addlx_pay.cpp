// The xDRF_ADDLX pay action (see payment/actions/addlx_pay.h).
#include "payment/actions/addlx_pay.h"

#include <algorithm>

#include "api/ocmo_forecast.h"
#include "deal/items/blocks.h"
#include "deal/items/record_vectors.h"
#include "deal/items/expenses.h"
#include "deal/items/lookups.h"
#include "payment/actions/dispatcher.h"
#include "payment/forecasts/drs_forecast_list.h"
#include "payment/rules/clause_args.h"
#include "payment/rules/debugger_seams.h"
#include "payment/rules/rule_trace.h"

namespace {

// Runs the pay rules attached to an added tranche or expense when a waterfall record reaches it,
// and caps a payment by an added tranche's balance schedule. cm_drf_addlx_pay decides by kind and
// period whether to run, run_traced brackets the run with trace lines, and cm_exec_addlx_payrules
// re-enters cmo_pay, so the nested records work on the same cmo_from_amt as the calling rule.
constexpr double kNothing = 5e-5;

// Runs the item's rules between the two trace lines of its kind.
void run_traced(cmop deal, const cmo_addlx *item, const prp *clause, const char *what,
                const char *name) {
  const bool traced = cm_dbg_window_open(deal) != 0;
  if (traced) cm_rule_trace(deal, "\niiii  START %s rules for \"%s\"\n\n", what, name);
  cm_exec_addlx_payrules(deal, item, clause);
  if (traced) cm_rule_trace(deal, "\niiii  END   %s rules for \"%s\"\n\n", what, name);
}

} // namespace

void cm_drf_addlx_pay(cmop deal, const prp *clause) {
  if (deal->items.rules.run.cmo_from_amt < kNothing) return;
  const prap *arg = cm_clause_section(clause, 0);
  const auto *item = arg ? static_cast<const cmo_addlx *>(arg->pra_objp) : nullptr;
  if (!item || !item->addlx_entity || !item->addlx_rules || !item->addlx_drfp) return;
  const int32_t start = item->addlx_drfp->drf_per;
  if (deal->curper < start) return;
  // With an entry period of 5, an expense already runs in period 5 but a tranche first runs in
  // period 6.
  if (item->addlx_kind == CMO_ADDLX_TRANCHE && deal->curper > start) {
    const auto *t = static_cast<const tranche *>(item->addlx_entity);
    run_traced(deal, item, clause, "DRF_SUPER_SEN_X_PAY", cm_longname(&t->t_name));
  } else if (item->addlx_kind == CMO_ADDLX_EXPENSE) {
    const auto *e = static_cast<const cmo_expense *>(item->addlx_entity);
    run_traced(deal, item, clause, "DRF_SUB_EXPENSE_PAY", cm_longname(&e->exp_name));
  }
}

double cm_limit_to_drf_sched(cmop deal, const prp *, const prap *drf_sched, double amount) {
  const auto *item = static_cast<const cmo_addlx *>(drf_sched->pra_objp);
  const ocmodrf_mod_tranche *m = item ? item->addlx_mod : nullptr;
  if (!m || !item->addlx_drfp || !m->ocmodrfm_tr_v_balance_sched ||
      m->ocmodrfm_tr_n_balance_sched < 1)
    return amount;
  const auto *t = static_cast<const tranche *>(item->addlx_entity);
  const blkp b = t && t->t_blocks ? cmo_link_blockp(deal, t->t_blocks) : nullptr;
  if (!b) return amount;
  const int32_t i = deal->curper - item->addlx_drfp->drf_per;
  if (i < 0) return 0.0;
  const int32_t last = m->ocmodrfm_tr_n_balance_sched - 1;
  // Past the end the last entry holds: with 3 entries, index 5 reads entry 2. With a balance of
  // 950 and a schedule of 900, an amount of 100 is cut to 50.
  const double scheduled = m->ocmodrfm_tr_v_balance_sched[i < last ? i : last];
  // A block already at or below its schedule takes nothing (never a negative payment).
  return std::min(amount, std::max(b->blk_curbal - scheduled, 0.0));
}

void cm_exec_addlx_payrules(cmop deal, const cmo_addlx *item, const prp *clause) {
  payrule *rule = item->addlx_rules ? item->addlx_rules->ps_blocks : nullptr;
  if (!rule) return;
  // The nested records borrow the caller's pr_wtrap for this run only. The destructor of the guard
  // below sets it to null on every way out of cmo_pay, so no record keeps pointing at the
  // caller's.
  for (prp *p = rule->pb_pay; p; p = p->pr_next) p->pr_wtrap = clause->pr_wtrap;
  struct unpoint {
    payrule *rule;
    ~unpoint() {
      for (prp *p = rule->pb_pay; p; p = p->pr_next) p->pr_wtrap = nullptr;
    }
  } const restore{rule};
  cmo_pay(deal, rule);
}
