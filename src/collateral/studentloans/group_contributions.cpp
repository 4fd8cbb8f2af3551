// The first-period contribution of a student loan to its groups (see
// collateral/studentloans/group_contributions.h).
#include "collateral/studentloans/group_contributions.h"

#include "deal/errors/not_supported.h"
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

} // namespace

void cm_set_init_pool_info_stl(cmop deal, pool *pip, mb *) {
  const cmpiserv *serv = pip->pi_cmpiservp;
  const pistl *s = serv ? serv->cmpiserv_pistlp : nullptr;
  if (!s) return;
  if (s->pistl_isp && s->pistl_status != CMO_STL_FORBEARANCE) return;
  group *g = cm_resolve_groupno(deal, pip->pi_groupno);
  if (!g) return;
  add_at0(g->run.GP_vstl[kAccumDeferint], s->pistl_accruedint);
  add_at0(g->run.GP_vstl[kNUnits], s->pistl_units_exact);
  if (deal->grp.cmo_nsubset_groups > 0)
    cm_not_supported(deal, "Student-loan amounts of subset groups cmo_setup_pip_subset_groups of pool",
                     pip->pi_pnum);
}
