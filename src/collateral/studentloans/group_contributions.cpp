// The first-period contribution of a student loan to its groups (see
// collateral/studentloans/group_contributions.h).
#include "collateral/studentloans/group_contributions.h"

#include "collateral/groups/subset_shares.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/pools.h"
#include "deal/items/student_loan.h"
#include "deal/runstate/groups.h"

namespace {

// Indices of the two stocks in a group's student-loan vectors (cmo_stl_vect_names).
constexpr int kAccumDeferint = 0;
constexpr int kNUnits = 7;

void add_at0(double *v, double amount) {
  if (v) v[0] += amount;
}

void add_stocks(group &g, const pistl &s, double f) {
  add_at0(g.run.GP_vstl[kAccumDeferint], s.pistl_accruedint * f);
  add_at0(g.run.GP_vstl[kNUnits], s.pistl_units_exact * f);
}

// The loan's opening balance and accrued interest into period 0 of the per-status vectors of
// the status it starts the run in (when the deal keeps them).
void add_status_stocks(group &g, const pool &pip, const pistl &s) {
  double **pair = g.run.GP_vstl_pairs[s.pistl_status];
  if (!pair) return;
  add_at0(pair[0], pip.pi_origbal * pip.pi_factor);
  add_at0(pair[1], s.pistl_accruedint);
}

} // namespace

void cm_set_init_pool_info_stl(cmop deal, pool *pip, mb *mbp) {
  const cmpiserv *serv = pip->pi_cmpiservp;
  const pistl *s = serv ? serv->cmpiserv_pistlp : nullptr;
  if (!s) return;
  if (s->pistl_isp && s->pistl_status != CMO_STL_FORBEARANCE) return;
  group *g = cm_resolve_groupno(deal, pip->pi_groupno);
  if (!g) return;
  add_stocks(*g, *s, 1.0);
  // A loan brings its stocks into the subset groups it is in at period 0 (codes 1 and 3).
  if (deal->grp.cmo_nsubset_groups > 0)
    cm_walk_loan_subset_shares(deal, pip, mbp, 0, cmo_subset_convention::period_end,
                               [&](group &sub, double f) { add_stocks(sub, *s, f); });
  add_status_stocks(*g, *pip, *s);
}
