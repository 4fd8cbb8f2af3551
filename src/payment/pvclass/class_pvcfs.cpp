// The period driver of present-value classes (see class_pvcfs.h).
#include "payment/pvclass/class_pvcfs.h"

#include <cmath>

#include "collateral/groups/coll_queries.h"
#include "deal/errors/errdie.h"
#include "deal/errors/not_supported.h"
#include "deal/items/classes.h"
#include "deal/runstate/treasury_rates.h"
#include "parser/front/expr_eval.h"

const char CMO_MSG_PV_CLASS_TIMESERIES[] =
    "Internal error: PV_CLASS runs in timeseries mode must be converted to pmt-to-pmt mode";

namespace {

constexpr uint8_t kPvClasses = 1; // the deal has present-value classes
constexpr uint8_t kWhenFalse = 1, kWhenTrue = 2;
// A period whose collateral collects less prepayment penalty than this needs no projection.
constexpr double kNoPenalty = 0.0005;

bool has_projection(const cmo_class *c) {
  for (const class_pvcf *rec : c->class_pvcfp)
    if (rec) return true;
  return false;
}

// The class's PV_CLASS_CALC_WHEN condition of the period, its value truncated toward zero; a
// class without one always needs its projections.
bool wanted_this_period(cmop deal, cmo_class *c) {
  if (!c->pv_calc_when) return true;
  const bool wanted = std::trunc(cm_eval_expr(deal, c->pv_calc_when)) != 0.0;
  c->pv_calc_when_state = wanted ? kWhenTrue : kWhenFalse;
  return wanted;
}

// Whether any class needs a projection this period; every class's condition is evaluated.
bool projections_wanted(cmop deal) {
  bool any = false;
  for (cmo_class *c = deal->items.cmo_classp_list; c; c = c->class_next)
    if (has_projection(c) && wanted_this_period(deal, c)) any = true;
  return any;
}

void empty_every_projection(cmop deal) {
  for (cmo_class *c = deal->items.cmo_classp_list; c; c = c->class_next)
    for (int32_t k = 0; k < CMO_N_PV_CF_TYPES; ++k) cm_cleanup_class_pvcf(c, k);
}

} // namespace

void cm_cleanup_class_pvcf(cmo_class *cls, int32_t kind) {
  class_pvcf *rec = cls->class_pvcfp[kind];
  if (!rec) return;
  rec->pv_ncfs = 0;
  rec->pv_avg_life = 0.0;
  rec->pv_int_avg_life = 0.0;
  if (rec->pv_cfs) rec->pv_cfs[0] = 0.0;
}

void cm_calc_class_pvcfs(cmop deal) {
  uint8_t &state = deal->run.class_pv_mode;
  if (state != kPvClasses || deal->closing_sched_flag || deal->store.first_period_run) return;
  if (!projections_wanted(deal)) return;
  if (cm_coll_i_misc(deal, CMO_COLL_I_PREPAYPENALTY, 0, 0) < kNoPenalty) {
    empty_every_projection(deal);
    return;
  }
  // The sub-runs replay the collateral period by period. Either refusal leaves the state at 1,
  // as a failed sub-run would.
  if (!deal->pmt2pmt_mode) {
    cm_errdie(deal, 0, nullptr, CMO_MSG_PV_CLASS_TIMESERIES, "", "");
    return;
  }
  cm_not_supported(deal, "Present-value class projection sub-runs", "cm_calc_1pvcf");
}
