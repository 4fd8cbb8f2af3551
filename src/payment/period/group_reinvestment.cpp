// Reinvestment income of the collateral groups (see group_reinvestment.h).
#include "payment/period/group_reinvestment.h"

#include "collateral/groups/coll_queries.h"
#include "deal/errors/entity_errors.h"
#include "deal/items/class_tree.h"
#include "deal/items/classes.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/runstate/period_run_fields.h"

namespace {

// A group's reinvestment values: accumulated income, period income, own extra accumulated
// amount, own extra period amount.
enum : int32_t { kAccum = 0, kPeriod = 1, kExtraAccum = 2, kExtraPeriod = 3 };

// A computed accumulated income of exactly 0 is kept as this, so that the group's cash of the
// period counts it as fixed and does not compute it again.
constexpr double kFixedZero = 1e-20;

double &accumulated_income(cmop deal) { return cm_period_run(deal).reinvest.cf_reinv_to_alloc; }

bool rootlist_deal(cmop deal) {
  const classp root = deal->items.cmo_root_classp;
  return root && root->class_distrib_class == CMO_DISTRIB_ROOTLIST;
}

// Each root-list group in the order of the root's subclasses; stops at a bad group number (its
// error already raised).
template <class F> void for_rootlist_groups(cmop deal, F f) {
  const classp root = deal->items.cmo_root_classp;
  for (int32_t i = 0; i < root->class_nsub; ++i) {
    const int32_t no = cm_rootlist_child_group(deal, i);
    group *g = no < 0 ? nullptr : cm_resolve_groupno(deal, no);
    if (!g) return;
    f(g);
  }
}

// The root-list groups' shares, each fixed on its own cash at the fractions in force.
void fix_rootlist_shares(cmop deal) {
  for_rootlist_groups(deal, [deal](group *g) {
    double *v = g->gp_reinv_vals;
    const double kept = v[kAccum];
    v[kAccum] = v[kPeriod] = 0.0;
    cm_grp_cash(deal, g->gp_no, nullptr);
    v[kAccum] = kept + v[kPeriod];
    if (v[kAccum] == 0.0) v[kAccum] = kFixedZero;
  });
}

} // namespace

void cm_calc_group_cfreinv(cmop deal) {
  group *g0 = cm_group_at(deal, 0);
  if (!g0) {
    cm_group_errdieno(deal, 0);
    return;
  }
  const double income = deal->reinv_income;
  const double accum = accumulated_income(deal);
  g0->gp_reinv_vals[kPeriod] = income;
  g0->gp_reinv_vals[kAccum] = accum;
  const double base = deal->items.rules.run.cmo_deal_cash - accum;
  double *frac = deal->reinv_rates; // accumulated income, period income, per unit of cash
  if (rootlist_deal(deal)) {
    if (base > 0.0) {
      frac[0] = (accum - g0->gp_reinv_vals[kExtraAccum]) / base;
      frac[1] = (income - g0->gp_reinv_vals[kExtraPeriod]) / base;
      fix_rootlist_shares(deal);
    } else if (g0->gp_reinv_vals[kExtraPeriod] > 0.0) {
      for_rootlist_groups(deal, [](group *g) {
        g->gp_reinv_vals[kPeriod] += g->gp_reinv_vals[kExtraPeriod];
        g->gp_reinv_vals[kAccum] += g->gp_reinv_vals[kExtraPeriod];
      });
    }
  }
  frac[0] = base > 0.0 ? accum / base : 0.0;
  frac[1] = base > 0.0 ? income / base : 0.0;
}

void cm_clear_group_reinv_accum(cmop deal) {
  double &accum = accumulated_income(deal);
  if (accum == 0.0) return;
  for (int32_t i = 0; i <= deal->top_groupno; ++i) {
    group *g = cm_group_at(deal, i);
    if (!g) continue;
    g->gp_reinv_vals[kAccum] = 0.0;
    g->gp_reinv_vals[kExtraAccum] = 0.0;
  }
  accum = 0.0;
}
