// The amounts the credit-support basis is built from besides the collateral and block balances
// (see payment/credit/basis_amounts.h).
#include "payment/credit/basis_amounts.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "clock/child_updates.h"
#include "collateral/groups/coll_queries.h"
#include "collateral/run/child_runs.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/credit_support.h"
#include "deal/items/credits.h"
#include "deal/items/dealrefs.h"
#include "deal/items/definevar.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/pools.h"
#include "deal/runstate/period_run_fields.h"
#include "parser/children/child_tranche_lookup.h"
#include "parser/driver/deal_header.h"
#include "payment/credit/credit_basis.h"
#include "payment/credit/credsupp_state.h"
#include "payment/interest/tranche_record.h"
#include "payment/writedowns/unrealized_writedowns.h"

namespace {

constexpr double kMinAmount = 0.0005;
// Standardised-variable types (positions in the type list) read here.
constexpr int32_t kOrigCapitalizedInt = 47;
constexpr int32_t kOrigCollAuw = 53;
// The asset type of student-loan deals, and the CAPITALIZEDINT vector of a group's
// student-loan vectors.
constexpr int32_t kStudentLoans = 7;
constexpr int32_t kCapitalizedIntVector = 1;
// The principal entry of a credit's COVERS COLLECTION list.
constexpr int32_t kCollectionPrincipal = 2;

// The first DEFINE STANDARDIZE record of the type for the group, or NULL; *any tells whether
// the deal has a record of that type at all.
const definevar *standardvar(cmop deal, int32_t type, int32_t groupno, bool *any) {
  const definevar *found = nullptr;
  for (const definevar *r = deal->cmo_standardvars; r; r = r->next_std) {
    if (r->std_type != type) continue;
    if (any) *any = true;
    if (!found && r->group == groupno) found = r;
  }
  return found;
}

// With the SHARE_COLLBAL basis: the credit covers exactly one class, a child of the root class.
bool covers_root_branch(cmop deal, const cmo_credit *cr) {
  if (cr->cr_n_on != 1 || !cr->cr_on_types || cr->cr_on_types[0] != CMO_ON_CLASS) return false;
  const classp c = cm_resolve_classno(deal, cr->cr_on_numbers ? cr->cr_on_numbers[0] : 0);
  return c && c->class_parent == deal->items.cmo_root_classp;
}

// The credit's balance for the mode: its starting balance at issue; as of the latest update file
// the balance that file reported (the starting balance when the deal has no update files); now
// its entry of the run's credit balances (the starting balance before a run made them).
double credit_balance(cmop deal, const cmo_credit *cr, int32_t mode) {
  if (cm_cs_orig_mode(mode)) return cr->cr_starting_balance;
  if (cm_cs_latest_mode(mode))
    return deal->clock.has_cdu_files ? cr->cr_cdu_starting_balance : cr->cr_starting_balance;
  const double *v = deal->items.credit.cmo_vcred_balances;
  return v ? v[cr->cr_number] : cr->cr_starting_balance;
}

// The group's own principal collection account for the mode.
double group_account(cmop deal, int32_t mode, int32_t groupno) {
  const cm_credsupp_state &s = cm_credsupp(deal);
  const cm_group_oc &g = cm_group_cs(deal, groupno);
  if (cm_cs_orig_mode(mode)) return g.grp_pca_orig;
  if (cm_cs_latest_mode(mode) || deal->clock.collatper < s.cmo_pca_start_per)
    return g.grp_pca_latest;
  return groupno == 0 ? -s.cmo_pca_cash : 0.0;
}

// Whether a pool of the group (or of a group within it) carries a student-loan record.
bool has_student_loan_records(cmop deal, int32_t groupno) {
  for (const pool *pip = deal->run.pools; pip; pip = pip->pi_next)
    if (pip->pi_cmpiservp && pip->pi_cmpiservp->cmpiserv_pistlp &&
        cm_group_is_in_groupX(deal, pip->pi_groupno, groupno, 0))
      return true;
  return false;
}

// The child deal's balance that a pool backed by it adds to the POOL_REMIC basis. Only the first
// pool that the deal's reference to the child lists counts the child (the others would count it
// again); a child flagged to be left out, and under EXCLUDE_NONPERF_FROM_SUPPORT_BASIS a pool
// marked NON_PERFORMING, count nothing. A child that keeps its balance by period is read at the
// parent's period moved onto the child's clock, once one of the referenced tranches still had a
// balance in the period before; a child that keeps none (one run period by period beside its
// parent), or any child while a child-result switch is on, gives its balance now.
double child_deal_basis(cmop deal, const pool *pip) {
  cmop child = pip->pi_cmop;
  const cm_credsupp_state &own = cm_credsupp(deal);
  // A top deal's pool-balance switch counts the pool's own balance when its loan record counts
  // loans; no loan record keeps that count yet.
  if (own.pool_remic_pool_bal && !deal->parent)
    return cm_not_supported(deal, "Loan count of a child-backed pool's loan record",
                            "get_credit_basis_pool_remic_amt"),
           0.0;
  const cmo_dealref *ref = cm_find_dealref(deal, child->deal_name.c_str());
  if (!ref || ref->dr_pools[0] != pip) return 0.0;
  if (cm_credsupp(child).pool_remic_skipped) return 0.0;
  if (deal->settings.exclude_nonperf_from_support_basis && pip->pi_cmpiservp &&
      pip->pi_cmpiservp->cmpiserv_non_performing)
    return 0.0;
  const std::vector<double> &by_period = cm_period_run(child).deal_bal_v;
  const bool as_it_stands = own.pool_remic_child_results[0] || own.pool_remic_child_results[1];
  if (by_period.empty() || as_it_stands)
    return pip->pi_origbal * pip->pi_factor >= kMinAmount
               ? child->items.rules.run.pay.cmo_deal_bal
               : 0.0;
  const int32_t t = deal->curper + cm_diff_curper_runtime(deal, child);
  if (t < 1 || t >= static_cast<int32_t>(by_period.size()) || t > child->clock.endper) return 0.0;
  // A child paid period by period beside its parent has no balance yet past its own period.
  if (t > child->curper && cm_runs_children_pmt_to_pmt(deal)) return 0.0;
  const size_t n = std::min<size_t>(ref->dr_tranches.size(), CMO_DEALREF_N_TRANCHES);
  for (size_t i = 0; i < n && !ref->dr_tranches[i].empty(); ++i) {
    const trp tr = cmo_child_trname_to_trp(deal, child, ref->dr_tranches[i].c_str(), 0);
    if (tr && cm_get_child_dskiofld_amt(child, tr->t_trno, t - 1, DSKIOFLD_BALANCE, 0) >= kMinAmount)
      return by_period[t];
  }
  return 0.0;
}

} // namespace

double get_capitalized_int(cmop deal, int32_t groupno, int32_t mode) {
  if (cm_deal_asset_type(deal) != kStudentLoans) return 0.0;
  const bool orig = cm_cs_orig_mode(mode);
  if (orig)
    if (const definevar *r = standardvar(deal, kOrigCapitalizedInt, groupno, nullptr))
      return r->std_value;
  if (cm_cs_latest_mode(mode) ||
      (orig && deal->clock.latest_cdu_date == deal->clock.issue_cdu_date)) {
    // The student-loan records keep no capitalized interest yet; a group with none adds 0.
    if (has_student_loan_records(deal, groupno))
      cm_not_supported(deal, "Capitalized interest of the collateral's student-loan records",
                       "get_capitalized_int");
    return 0.0;
  }
  if (orig) return 0.0;
  const group *g = cm_group_at(deal, groupno);
  const double *v = g ? g->run.GP_vstl[kCapitalizedIntVector] : nullptr;
  return v ? cm_coll_vectval(deal, v, deal->clock.collatper, 0) : 0.0;
}

void cm_validate_standardvar_orig_coll_auw(cmop deal, const definevar *rec, int32_t groupno) {
  const group *g = cm_group_at(deal, groupno);
  if (!g || g->gp_kind == CMO_GROUP_SUBSET || g->gp_kind == CMO_GROUP_XRS ||
      g->gp_kind == CMO_GROUP_XRS_WACIO || deal->parent)
    return;
  // Without a record the check could only ask for one where the collateral section gives an
  // AUW above 5.00; the collateral runs keep no AUW, so there is nothing to ask for.
  if (rec)
    cm_not_supported(deal, "ORIG_COLL_AUW check against the collateral's AUW",
                     "cm_validate_standardvar_orig_coll_auw");
}

double cm_get_standardvar_orig_coll_auw(cmop deal, int32_t groupno) {
  bool any = false;
  const definevar *r = standardvar(deal, kOrigCollAuw, groupno, &any);
  if (cm_errchk_applies(deal, CMO_ERRCHK_EXTENDED))
    cm_validate_standardvar_orig_coll_auw(deal, r, groupno);
  double value = r ? r->std_value : 0.0;
  const group *g = cm_group_at(deal, groupno);
  if (value == 0.0 && any && g && !g->gp_formula && g->gp_nsubgroups > 0) {
    for (int32_t i = 0; i < g->gp_nsubgroups; ++i)
      value += cm_get_standardvar_orig_coll_auw(deal, g->gp_vsubgroups[i]);
    if (std::fabs(value) < kMinAmount) value = 0.0;
  }
  return value;
}

double cm_get_principal_collection_account_balance(cmop deal, int32_t mode, int32_t groupno) {
  const bool share = deal->credit_model.cmo_credit_support_basis == CMO_CSB_SHARE_COLLBAL;
  double sum = group_account(deal, mode, groupno);
  for (int32_t i = 0; i < deal->items.n_credits; ++i) {
    const cmo_credit *cr = deal->items.credits[i];
    if (!cr || !cr->cr_covers_collection[kCollectionPrincipal] || cr->cred_supports_class)
      continue;
    if (share && !covers_root_branch(deal, cr)) continue;
    sum += credit_balance(deal, cr, mode);
  }
  return sum;
}

double get_credit_basis_pool_remic_amt(cmop deal, int32_t mode) {
  if (cm_cs_orig_mode(mode)) return deal->credit_model.cmo_csb_orig;
  double sum = 0.0;
  for (const pool *pip = deal->run.pools; pip; pip = pip->pi_next)
    sum += pip->pi_cmop ? child_deal_basis(deal, pip) : pip->pi_curbal;
  return sum;
}
