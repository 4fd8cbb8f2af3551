// The group-level student-loan payments (see collateral/studentloans/aggregate_payments.h).
#include "collateral/studentloans/aggregate_payments.h"

#include "deal/items/group_record.h"

namespace {

void add_at1(double *v, double amount) {
  if (v) v[1] += amount;
}

// One pending amount into period 1 of its own vector and of the group's interest and cash flow;
// returns whether there was one.
bool pay(group_run &r, double amount, int32_t vect) {
  if (amount == 0.0) return false;
  add_at1(r.GP_vstl[vect], amount);
  add_at1(r.gp_mb.mb_vinterest, amount);
  add_at1(r.gp_mb.mb_vcashflow, amount);
  return true;
}

} // namespace

int32_t cm_pay_agg_stl_cfs(cmop deal, int32_t) {
  bool paid = false;
  for (int32_t n = 0; deal->v_groups && n <= deal->top_groupno; ++n) {
    group *g = deal->v_groups[n];
    if (!g || !g->run.gp_stl_agg.gp_stl_agg) continue;
    const cmo_gp_stl_agg &a = g->run.gp_stl_agg;
    paid |= pay(g->run, a.gp_stl_agg_isp, CMO_STL_V_ISPPMT);
    paid |= pay(g->run, a.gp_stl_agg_sap, CMO_STL_V_SAPPMT);
  }
  return paid ? 1 : 0;
}
