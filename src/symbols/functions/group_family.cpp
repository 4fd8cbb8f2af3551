// The group family of the deal functions (see group_family.h).
#include "symbols/functions/group_family.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "deal/errors/entity_errors.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/rootlist_groups.h"
#include "deal/items/symvar_table.h"
#include "deal/runstate/period_run_fields.h"
#include "symbols/collateral/fcn_arg_checks.h"
#include "symbols/collateral/shiftint_fraction.h"
#include "symbols/collateral/shiftint_reduction.h"
#include "symbols/functions/args_chk.h"
#include "symbols/functions/block_family.h"
#include "symbols/functions/deal_callbacks.h"
#include "symbols/functions/general_family.h"
#include "symbols/functions/group_fcn_services.h"

namespace {

std::atomic<const cm_group_fcn_services *> g_services{nullptr};

// Positions in lcl_fcnnames_grp.
enum : int32_t {
  kGroupno = 0,
  kCollNetrate = 1,
  kCollGrossrate = 2,
  kShiftPct = 3,
  kShiftrPct = 4,
  kCollNetmargin = 5,
  kCollGrossmargin = 6,
  kCollNetrateMtgdue = 7,
  kCollMinRate = 8,
  kGroupName = 9,
  kMasterServRate = 10,
  kMasterServAmt = 11,
  kExcessIntRate = 12,
  kExcessIntAmt = 13,
  kDelinqLossAccum = 17,
  kHazardLossAccum = 21,
  kBankruptLossAccum = 25,
  kFraudLossAccum = 29,
  kCollection = 30,
  kCollNetLifecap = 31,
  kCollEndNetrate = 32,
  kCollRemterm = 33,
  kHazardLimit = 34,
  kBankruptLimit = 35,
  kFraudLimit = 36,
  kCfReinvIncome = 37,
};

// Rate items of the group rate query, and the net rate.
constexpr int32_t kNetLifecapItem = 2;
constexpr int32_t kRemtermItem = 3;
constexpr int32_t kUnmodifiedCouponItem = 4;
constexpr int32_t kNet = 0;
constexpr int32_t kGross = 1;
// The bases of the weighted group rates: start balance, mortgage due date, end of period.
constexpr int32_t kBasisPrevBal = 0;
constexpr int32_t kBasisMtgdue = 1;
constexpr int32_t kBasisEnd = 2;
// Kinds of the master fee query, and the master trust fee interest item.
constexpr int32_t kMasterServFee = 1;
constexpr int32_t kMasttrustFeeItem = 14;
// A group's previous balance must exceed this to weigh its excess interest rate.
constexpr double kExcessIntWeightFloor = 0.01;
// A weight at or below this gives a weighted result of 0.
constexpr double kWeightFloor = 1e-9;

bool is_loss_accum(int32_t pos) {
  return pos == kDelinqLossAccum || pos == kHazardLossAccum || pos == kBankruptLossAccum ||
         pos == kFraudLossAccum;
}

// How a member reads its group: whether it is built, needs the group queries, takes exactly
// one group, and first asks that the collateral exists.
struct member {
  bool built;
  bool queries;
  bool one_group;
  bool collat_check;
};

member member_of(int32_t pos) {
  switch (pos) {
  case kGroupno:
  case kGroupName:
  case kShiftPct:
  case kShiftrPct:
  case kCfReinvIncome: return {true, false, true, false};
  case kCollMinRate:
  case kCollNetLifecap:
  case kCollRemterm:
  case kMasterServRate:
  case kMasterServAmt: return {true, true, true, true};
  case kCollNetrate:
  case kCollGrossrate:
  case kCollNetmargin:
  case kCollGrossmargin:
  case kCollNetrateMtgdue:
  case kCollEndNetrate:
  case kExcessIntRate:
  case kExcessIntAmt: return {true, true, false, true};
  case kCollection: return {true, true, false, false};
  case kHazardLimit:
  case kBankruptLimit:
  case kFraudLimit: return {true, true, true, false};
  default: break;
  }
  // Positions 14 to 29: the liquidation, net-loss and recovery members give 0, the accumulations
  // read the loss of their type.
  if (pos >= 14 && pos <= kFraudLossAccum) return {true, is_loss_accum(pos), false, false};
  return {false, false, false, false};
}

// The loss type of an accumulation or limit member: DELINQ 0, HAZARD 1, BANKRP 2, FRAUD 3.
int32_t loss_type(int32_t pos) {
  switch (pos) {
  case kDelinqLossAccum: return 0;
  case kHazardLossAccum:
  case kHazardLimit: return 1;
  case kBankruptLossAccum:
  case kBankruptLimit: return 2;
  default: return 3;
  }
}

// The accumulators of one call.
struct grp_sums {
  double value = 0.0;
  double weight = 0.0;
  bool weighted = false;
};

// The group record of number g; a number outside the table or naming no group is the group
// error (NULL).
const group *group_of(cmop deal, int32_t g) {
  if (g >= 0 && g <= deal->max_groupno && deal->v_groups && deal->v_groups[g])
    return deal->v_groups[g];
  cm_group_errdieno(deal, g);
  return nullptr;
}

// The string code of the group's name (its long name when it has one) in the calling
// expression's string table.
double group_name(cmop deal, exprp expr, int32_t g) {
  const group *grp = group_of(deal, g);
  return grp ? parseval_qword2num(expr, cm_longname(&grp->gp_name), 1) : 0.0;
}

// The members whose result is the balance-weighted average of their groups' values.
bool is_weighted(int32_t pos) {
  switch (pos) {
  case kCollNetrate:
  case kCollGrossrate:
  case kCollNetmargin:
  case kCollGrossmargin:
  case kCollNetrateMtgdue:
  case kExcessIntRate:
  case kCollEndNetrate: return true;
  default: return false;
  }
}

// COLL_NETRATE and COLL_GROSSRATE: the current rate on the start balance, or the coupon before
// its modifications when the deal takes the unmodified coupon for optimal interest.
void coll_rate(cmop deal, const cm_group_fcn_services &q, int32_t g, int32_t gross,
               grp_sums &s) {
  if (!deal->run.use_unmodified_coupon_for_optint) {
    q.coll_rate(deal, g, gross, 0, kBasisPrevBal, &s.value, &s.weight);
    return;
  }
  const double r = q.rate_misc_lagmon(deal, g, gross, kUnmodifiedCouponItem, 0);
  const double b = q.prev_bal(deal, g);
  s.weight += b;
  s.value += r * b;
}

// COLL_END_NETRATE: the end balance is kept for ground and subset groups only; another group is
// a level 1 error before its value is read.
void end_netrate(cmop deal, const cm_group_fcn_services &q, int32_t g, grp_sums &s) {
  if (const group *grp = group_of(deal, g); grp && !cm_group_is_ground(grp) && !grp->gp_formula)
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_END_NETRATE_NON_GROUND, g);
  q.coll_rate(deal, g, kNet, 0, kBasisEnd, &s.value, &s.weight);
}

// MASTER_SERV_RATE and MASTER_SERV_AMT need the deal's MASTER_SERVICE_FEE record. The amount is
// the master trust fee item of the group's interest unless the deal also has a TRUSTEE_FEE.
double master_serv(cmop deal, const cm_group_fcn_services &q, int32_t pos, int32_t g) {
  if (!deal->sect.cmo_has_master_serv_fee)
    cm_graded_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_MASTER_SERV_NOT_DEFINED);
  if (pos == kMasterServRate) return q.masttrust_fee(deal, g, 0, kMasterServFee);
  if (!deal->sect.cmo_has_trustee_fee) return q.coll_i_misc(deal, kMasttrustFeeItem, g, 0);
  return q.masttrust_fee(deal, g, 1, kMasterServFee);
}

// CF_REINV_INCOME: the deal's reinvestment income of the period for group 0, else the income
// the group's cash of the period carries; only a root-list group has its own (an error, graded
// higher in a child deal run by its parent, and 0).
double cf_reinv_income(cmop deal, int32_t g) {
  if (g == 0) return deal->reinv_income;
  if (cm_is_rootlist_group(deal, g)) {
    const group *grp = group_of(deal, g);
    return grp ? grp->gp_reinv_vals[0] : 0.0;
  }
  cm_graded_errdief(deal, deal->parent ? CMO_ERRCHK_EXTENDED : CMO_ERRCHK_MODERATE,
                    CMO_MSG_CF_REINV_NOT_ROOTLIST, g, g);
  return 0.0;
}

// The work of a member that reads no group query for group g (`arg` its argument as given):
// GROUPNO, GROUP_NAME, SHIFT%, SHIFTR%, CF_REINV_INCOME, and the liquidation, net-loss and recovery members,
// which give 0.
void apply_plain(cmop deal, exprp expr, int32_t pos, int32_t g, double arg, grp_sums &s) {
  if (pos == kGroupno) s.value = arg;
  else if (pos == kGroupName) s.value = group_name(deal, expr, g);
  else if (pos == kCfReinvIncome) s.value = cf_reinv_income(deal, g);
  else if (pos == kShiftPct) s.value = cm_shiftint_frac(deal, g);
  else if (pos == kShiftrPct) s.value = cm_shiftint_reduce_pct_sched_val(deal, g);
  else s.value = 0.0;
}

// The member's work for group g through the group queries.
void apply(cmop deal, const cm_group_fcn_services &q, int32_t pos, int32_t g, bool assign,
           double assign_value, grp_sums &s) {
  switch (pos) {
  case kCollNetrate: coll_rate(deal, q, g, kNet, s); return;
  case kCollGrossrate: coll_rate(deal, q, g, kGross, s); return;
  case kCollNetmargin: q.coll_rate(deal, g, kNet, 1, kBasisPrevBal, &s.value, &s.weight); return;
  case kCollGrossmargin:
    q.coll_rate(deal, g, kGross, 1, kBasisPrevBal, &s.value, &s.weight);
    return;
  case kCollNetrateMtgdue: q.coll_rate(deal, g, kNet, 0, kBasisMtgdue, &s.value, &s.weight); return;
  case kCollEndNetrate: end_netrate(deal, q, g, s); return;
  case kMasterServRate:
  case kMasterServAmt: s.value = master_serv(deal, q, pos, g); return;
  case kCollMinRate: s.value = q.min_rate(deal, g); return;
  case kCollNetLifecap: s.value = q.rate_misc_lagmon(deal, g, kNet, kNetLifecapItem, 0); return;
  case kCollRemterm: s.value = q.rate_misc_lagmon(deal, g, kNet, kRemtermItem, 0); return;
  case kExcessIntAmt: s.value += q.excessint(deal, g, 0); return;
  case kExcessIntRate:
    if (const double b = q.prev_bal(deal, g); b > kExcessIntWeightFloor) {
      s.weight += b;
      s.value += q.excessint(deal, g, 1) * b;
    }
    return;
  case kHazardLimit:
  case kBankruptLimit:
  case kFraudLimit: s.value += q.loss_limit(deal, loss_type(pos), g); return;
  case kCollection:
    // The cap holds after each group: the groups together never give more than the deal
    // collected.
    s.value = std::min(s.value + q.grp_cash(deal, g, nullptr), cm_deal_collection(deal));
    return;
  default: break;
  }
  if (assign && pos == kDelinqLossAccum) q.set_loss_accum(deal, g, assign_value);
  s.value += q.loss_accum(deal, loss_type(pos), g);
}

} // namespace

const char CMO_MSG_MASTER_SERV_NOT_DEFINED[] = "! MASTER_SERVICING_FEE not yet defined";
const char CMO_MSG_END_NETRATE_NON_GROUND[] =
    "COLL_END_NETRATE for non-ground group %d is not supported";
const char CMO_MSG_CF_REINV_NOT_ROOTLIST[] =
    "CMOSYMBL: CF_REINV_INCOME(%d) not allowed because group %d is not a rootlist group";

double cm_deal_collection(cmop deal) { return cm_period_run(deal).cash_after_collection; }

void cm_install_group_fcn_services(const cm_group_fcn_services *services) {
  g_services.store(services);
}

double cm_eval_fcn_grp(cmop deal, exprp expr, int32_t fcnno, const double *args, int32_t nargs,
                       bool assign, double assign_value) {
  const int32_t pos = fcnno - cm_deal_names(deal).fcn_start_grp;
  if (pos < 0 || pos >= CMO_N_FCN_GRP) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_BAD_FUNCTION, fcnno);
    return 0.0;
  }
  if (deal->syms.collat_accum_var != 0)
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_BLK_FCN_IN_COLLAT_SUM,
                      lcl_fcnnames_grp[pos], cm_show_varname(deal, deal->syms.collat_accum_var));
  const member m = member_of(pos);
  const cm_group_fcn_services *q = g_services.load();
  if (!m.built || (m.queries && !q)) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_FUNCTION_NOT_SUPPORTED, lcl_fcnnames_grp[pos]);
    return 0.0;
  }
  grp_sums s;
  s.weighted = is_weighted(pos);
  for (int32_t i = 0; i < nargs; ++i) {
    double arg = args[i];
    int32_t g = static_cast<int32_t>(arg);
    if (g == CMO_ARG_COMPUTED && i + 1 < nargs) {
      g = cm_fcn_exp_computed(deal, fcnno, args[++i]);
      if (!group_of(deal, g)) return 0.0;
      arg = g;
    }
    if (m.one_group && nargs - i != 1 && !cmsym_args_chk(deal, nargs - i, 1, 1, fcnno))
      return 0.0;
    if (m.collat_check && cmsymbl_collat_check(deal, -fcnno, 1)) return 0.0;
    if (!m.queries) apply_plain(deal, expr, pos, g, arg, s);
    else apply(deal, *q, pos, g, assign, assign_value, s);
  }
  if (!s.weighted) return s.value;
  return s.weight > kWeightFloor ? s.value / s.weight : 0.0;
}
