// The accumulator of a synthetic subset group (see
// collateral/clustering/synthetic_group_sums.h).
#include "collateral/clustering/synthetic_group_sums.h"

#include <cstring>

#include "collateral/clustering/cluster_user_calls.h"
#include "collateral/clustering/wavg_pools.h"
#include "deal/errors/entity_errors.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"

namespace {

// Builds a synthetic group's accumulator out of those of its component groups. For each component
// its pool is made first if absent, then its sums are added, its identity fields copied, its marks
// joined and its speed histories merged, and the user callback is run. The sums stay undivided
// throughout; the averaging happens later, when the group's own pool is made from the result.
void add_balances(const pcl &b, pcl &a) {
  a.pcl_npools += b.pcl_npools;
  a.pcl_sum_bal += b.pcl_sum_bal;
  a.pcl_sum_factor2 += b.pcl_sum_factor2;
  a.pcl_sum_factor3 += b.pcl_sum_factor3;
  a.pcl_sum_actfactor += b.pcl_sum_actfactor;
  a.pcl_bal_origltv += b.pcl_bal_origltv;
  a.pcl_bal_ltv += b.pcl_bal_ltv;
  a.pcl_bal_curltv += b.pcl_bal_curltv;
  a.pcl_armsums.pcl_bal_arm += b.pcl_armsums.pcl_bal_arm;
  a.pcl_armsums.pcl_bal_armsched += b.pcl_armsums.pcl_bal_armsched;
  a.pcl_armsums.pcl_bal_noindex += b.pcl_armsums.pcl_bal_noindex;
  a.pcl_sum_origbal += b.pcl_sum_origbal;
}

// Adding undivided sums keeps the weights right: balances 100 and 300 at rates 6 and 8 bring 600
// and 2400, and 3000 / 400 gives 7.5, where averaging the two rates would give 7.
void add_rates_and_terms(const pcl &b, pcl &a) {
  a.pcl_sum_gross += b.pcl_sum_gross;
  a.pcl_sum_gross_io += b.pcl_sum_gross_io;
  a.pcl_sum_servfee += b.pcl_sum_servfee;
  a.pcl_sum_servfee2 += b.pcl_sum_servfee2;
  a.pcl_sum_servfee_io += b.pcl_sum_servfee_io;
  a.pcl_sum_servfee2_io += b.pcl_sum_servfee2_io;
  a.pcl_sum_origterm += b.pcl_sum_origterm;
  a.pcl_sum_remterm += b.pcl_sum_remterm;
  a.pcl_sum_remterm2 += b.pcl_sum_remterm2;
  a.pcl_sum_balterm += b.pcl_sum_balterm;
  a.pcl_sum_po += b.pcl_sum_po;
  a.pcl_sum_io += b.pcl_sum_io;
  a.pcl_sum_aux += b.pcl_sum_aux;
  a.pcl_sum_age += b.pcl_sum_age;
  a.pcl_sum_avg_age += b.pcl_sum_avg_age;
  a.pcl_sum_wala += b.pcl_sum_wala;
  a.pcl_sum_pmt_months += b.pcl_sum_pmt_months;
  a.pcl_sum_pmt_rate1 += b.pcl_sum_pmt_rate1;
  a.pcl_sum_pmt_rate2 += b.pcl_sum_pmt_rate2;
  a.pcl_sum_origltv += b.pcl_sum_origltv;
  a.pcl_sum_ltv += b.pcl_sum_ltv;
  a.pcl_sum_curltv += b.pcl_sum_curltv;
  a.pcl_la_drawterm += b.pcl_la_drawterm;
  a.pcl_la_maxdraw += b.pcl_la_maxdraw;
}

void add_loanstat(const pcl &b, pcl &a) {
  for (int32_t i = 0; i < CMO_PCL_NLSTAT; ++i) {
    a.pcl_lstat_count[i] += b.pcl_lstat_count[i];
    a.pcl_lstat_bal[i] += b.pcl_lstat_bal[i];
    a.pcl_lstat_f1[i] += b.pcl_lstat_f1[i];
    a.pcl_lstat_f2[i] += b.pcl_lstat_f2[i];
    a.pcl_lstat_f3[i] += b.pcl_lstat_f3[i];
  }
  // Set rather than added, because two marked components would make 2.0 and fail this test for 1.0
  // at the next level of groups.
  if (b.pcl_lstat_flag == 1.0) a.pcl_lstat_flag = 1.0;
}

// Plain assignment lets the last component added win, so the order of the subgroup list matters;
// only the two marks at the end gather from all components.
void copy_identity(const pcl &b, pcl &a) {
  a.pcl_agency = b.pcl_agency;
  std::memcpy(a.pcl_pooltype, b.pcl_pooltype, sizeof a.pcl_pooltype);
  a.pcl_cftype = b.pcl_cftype;
  a.pcl_pmt_kind = b.pcl_pmt_kind;
  a.pcl_type = b.pcl_type;
  a.pcl_attr2 = b.pcl_attr2;
  a.pcl_amort_type = b.pcl_amort_type;
  a.pcl_has_po |= b.pcl_has_po;
  a.pcl_has_balloon |= b.pcl_has_balloon;
}

// A component's history sums merge into the group's; a component slot that met an unknown
// speed leaves the group's slot unknown too (added as a number it would yield a meaningless
// average).
void merge_prephist(const float *from, float *sums) {
  for (int32_t i = 0; i < CMO_PI_HIST_LEN; ++i) {
    // The unknown mark wins from either side and stays: once a slot holds it, later numbers are
    // not added.
    if (from[i] == CMO_PREPHIST_POISONED)
      sums[i] = CMO_PREPHIST_POISONED;
    else if (sums[i] != CMO_PREPHIST_POISONED)
      sums[i] += from[i];
  }
}

void add_component(const pcl &b, pcl &a) {
  // cm_create_wavg_from_vtot_pclp reads this mark to take the group's coupon and fee from its own
  // pool instead of averaging the deal's pools. It stays unset when no component is added.
  a.pcl_from_components = 1;
  add_balances(b, a);
  add_rates_and_terms(b, a);
  add_loanstat(b, a);
  copy_identity(b, a);
  merge_prephist(b.pcl_prephist1, a.pcl_prephist1);
  merge_prephist(b.pcl_prephist2, a.pcl_prephist2);
}

} // namespace

// cm_make_wavg_pips feeds no pools to a group that passes this test, so its balances are not
// counted twice.
bool cm_group_is_synthetic(const group *g) {
  return g->gp_synthetic && g->gp_kind != CMO_GROUP_ORDINARY && !g->gp_formula;
}

void cm_cluster_accum_synthetic_pseudogroup(cmop deal, group *g, pclp *accs) {
  pclp a = accs[g->gp_no];
  if (!cm_group_is_synthetic(g) || !a || g->gp_nsubgroups <= 0) return;
  for (int16_t i = 0; i < g->gp_nsubgroups; ++i) {
    const int32_t no = g->gp_vsubgroups[i];
    // The range test also protects the read of `accs[no]` below, as the array ends at the deal's
    // top group number.
    group *c = no >= 0 && no <= deal->top_groupno ? cm_group_at(deal, no) : nullptr;
    if (!c) {
      // Components added before the bad number remain in the accumulator.
      cm_group_errdieno(deal, no);
      return;
    }
    // This must come before the accumulator is read: a component that is itself synthetic gets its
    // sums during this call. The callee stores the new pool in the group before it descends, so a
    // group met again on the way down is not built a second time.
    if (!c->gp_wavg_pip) cm_create_wavg_from_vtot_pclp(deal, c, accs);
    const pcl *b = accs[no];
    if (!b) continue;
    add_component(*b, *a);
    cm_cluster_user_call(deal, c->gp_wavg_pip, b->pcl_sum_bal, a);
  }
}
