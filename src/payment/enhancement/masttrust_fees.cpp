// The additional amounts of the master-trust fees (see masttrust_fees.h).
#include "payment/enhancement/masttrust_fees.h"

#include <algorithm>

#include "deal/items/class_tree.h"
#include "deal/items/classes.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/runstate/groups.h"
#include "parser/front/expr_eval.h"

namespace {

// The floor at 0 keeps a fee from ever adding cash to the collections: a formula that evaluates to
// -50 counts as 0.
double addl_amount(cmop deal, const cmo_group_fee &fee) {
  return fee.addl_amt ? std::max(cm_eval_expr(deal, fee.addl_amt), 0.0) : 0.0;
}

double fee_total(const group &g) {
  return g.sect.grp_master_serv.addl_amt_value + g.sect.grp_trustee.addl_amt_value;
}

// The fees come out of the period's cell of the group's collection vectors, unless the cash of a
// group that holds collateral directly is being reused.
void take_out(group &g, int32_t reuse, int32_t period) {
  if (reuse && (g.gp_skip & CMO_GP_GROUND_LINES)) return;
  // The period indexes the vectors directly, so a negative one must stop here.
  if (period < 0) return;
  const double fees = fee_total(g);
  mb &m = g.run.gp_mb;
  // Both cells drop by the full fees, which therefore count wholly as interest: with fees of 30
  // and 20, an interest cell of 700 becomes 650 and a cash-flow cell of 1000 becomes 950. A vector
  // the group does not have is skipped.
  for (double *v : {m.mb_vinterest, m.mb_vcashflow})
    if (v) v[period] -= fees;
}

// A deal without a root class answers false, which is what lets the ROOTLIST path of the caller
// use the root without a null check.
bool rootlist_deal(cmop deal) {
  const classp root = deal->items.cmo_root_classp;
  return root && root->class_distrib_class == CMO_DISTRIB_ROOTLIST;
}

} // namespace

// The amounts stay in the group's fee records, where fee_total reads them, so this must run before
// take_out; a later call with reuse finds them there.
void cm_calc_grp_masttrust_addl_fee(cmop deal, int32_t groupno) {
  group *g = cm_resolve_groupno(deal, groupno);
  if (!g) return;
  g->sect.grp_master_serv.addl_amt_value = addl_amount(deal, g->sect.grp_master_serv);
  g->sect.grp_trustee.addl_amt_value = addl_amount(deal, g->sect.grp_trustee);
}

void cm_calc_coll_masttrust_addl_fee(cmop deal, int32_t reuse) {
  const int32_t period = deal->clock.collatper;
  group *g0 = cm_resolve_groupno(deal, 0);
  if (!g0) return;
  if (!rootlist_deal(deal)) {
    if (!reuse) cm_calc_grp_masttrust_addl_fee(deal, 0);
    take_out(*g0, reuse, period);
    return;
  }
  double master = 0.0, trustee = 0.0;
  const classp root = deal->items.cmo_root_classp;
  for (int32_t i = 0; i < root->class_nsub; ++i) {
    const int32_t no = cm_rootlist_child_group(deal, i);
    if (no < 0) return;
    if (!reuse) cm_calc_grp_masttrust_addl_fee(deal, no);
    group *g = cm_resolve_groupno(deal, no);
    if (!g) return;
    master += g->sect.grp_master_serv.addl_amt_value;
    trustee += g->sect.grp_trustee.addl_amt_value;
    take_out(*g, reuse, period);
  }
  // Group 0's own formulas are not evaluated on this path. Child fees of 30 and 20 give it 50,
  // stored before its take_out below; with reuse the sums stored earlier stand.
  if (!reuse) {
    g0->sect.grp_master_serv.addl_amt_value = master;
    g0->sect.grp_trustee.addl_amt_value = trustee;
  }
  take_out(*g0, reuse, period);
}
