// The period's payment delinquencies of a loan reach its collateral group (code 22): the six
// delinquency amounts the loan's work area holds are added into the group's six delinquency
// vectors at the loan period, the interest amounts scaled by the pool's interest share and the
// principal amounts by its principal share. In a deal with subset groups the same amounts then
// reach every subset group the loan is a member of this period, times the group's share.
//
// Both shares are 1 unless the pool is split between groups (w_split_on 1), when they are the
// pool's split shares. The environment keeps no per-pool delinquency record, so there is none
// to set.
#include "collateral/groups/subset_shares.h"
#include "collateral/loanmodels/loan_steps.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/pools.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"

namespace {

void add_amounts(const loan_call &c, group &g, const double (&amounts)[CMO_GP_NPMT_DELINQ],
                 double f) {
  for (int32_t k = 0; k < CMO_GP_NPMT_DELINQ; ++k) {
    double *&v = g.run.GP_vpmt_delinq[k];
    if (!v) cmo_size_vect(c.deal, v, true);
    v[c.per] += amounts[k] * f;
  }
}

} // namespace

int32_t cm_loan_cb_subset_group_delinq(loan_call &c) {
  if (!c.pip) return cm_loan_cb_unbuilt(c.deal, "A loan period without its pool record");
  const wad &m = cm_loan_cb_work_area(c);
  const mb_work_fixed &fx = c.w->fx;
  const bool split = fx.w_split_on == 1;
  const double int_share = split ? fx.w_split_int : 1.0;
  const double prin_share = split ? fx.w_split_princ : 1.0;
  const double amounts[CMO_GP_NPMT_DELINQ] = {
      m.wad_pmt_delinq_bal,
      m.wad_pmt_delinq_int * int_share,
      m.wad_pmt_delinq_princ * prin_share,
      m.wad_pmt_delinq_int_rec * int_share,
      m.wad_pmt_delinq_princ_rec * prin_share,
      m.wad_pmt_delinq_other * prin_share,
  };
  group *g = cm_resolve_groupno(c.deal, c.pip->pi_groupno);
  if (!g) return 0;
  add_amounts(c, *g, amounts, 1.0);
  if (c.deal->grp.cmo_nsubset_groups > 0)
    cm_walk_loan_subset_shares(c.deal, c.pip, c.block, c.per, cmo_subset_convention::any_member,
                               [&](group &s, double f) { add_amounts(c, s, amounts, f); });
  return 0;
}
