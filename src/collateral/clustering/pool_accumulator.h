// The pool cluster accumulator (`pcl`, handled through `pclp`): the running sums into which the
// member pools of a cluster, a collateral group or a deal are added one by one, before the
// weighted averaging turns them into one representative pool
// (collateral/clustering/weighted_average.h).
//
// Two weights are formed for each member: the balance weight w (the pool balance rule of
// deal/items/pool_record.h; below 0.0005 in absolute value it is 0) and the original-balance
// weight o (the original balance), both times the member's contribution fraction when the deal
// weighs its lines by position or the cluster is a rate-band strip
// (collateral/clustering/contrib_frac.h), and, in a deal that names several currencies, a
// member of another group than the cluster's is converted into the cluster group's currency at
// the current collateral period. Sums marked "x w" add the member's value times w.
//
// The ARM step sums are collateral/clustering/arm_sums.h, the loan-status sums
// loanstat_sums.h, the penalty records penalty_sums.h. A prefunding member's terms and ages
// are summed as they were before its prefunding months (cm_adjust_pi_for_prefund). Built for
// pools of ordinary collateral and ARM loans: a prefunding member with prefund months of its
// servicing record and the note-pool redirection (collateral/clustering/wavg_pools.h) stop with
// "<function> for deal <name> is not supported yet". The cluster user callback is called for
// every member (collateral/clustering/cluster_user_calls.h).
#pragma once

#include <cstdint>
#include <vector>

#include "api/ocmo.h"
#include "collateral/clustering/arm_sums.h"
#include "collateral/clustering/clusterable_expr.h"
#include "deal/items/loan_data_values.h"
#include "deal/items/pools.h"
#include "deal/record/deal.h"

struct pcl_servicing; // the servicing sums (collateral/clustering/servicing_sums.h)

constexpr int32_t CMO_PCL_NXRS = 10;      // XRS fraction and band entries
constexpr int32_t CMO_PCL_NLSTAT = 14;    // loan-status rows
constexpr float CMO_PREPHIST_NO_VALUE = 99999.0f;   // a history speed without value
constexpr float CMO_PREPHIST_POISONED = -99999.0f;  // a running sum that met one

struct pcl {
  // Identity and first-member fields.
  int32_t pcl_npools = 0;           // members added
  int32_t pcl_groupno = -1;         // the cluster's group; -1 until the first member sets it
  int32_t pcl_cftype = 0;           // first member's pi_cftype
  uint8_t pcl_marker = 0;           // set to 1 by the cluster builder
  uint8_t pcl_from_components = 0;  // a synthetic group's sums came from its component groups
  int8_t pcl_type = 0;              // first member's pool category (pi_category)
  uint8_t pcl_agency = 0;           // low byte of the first member's pi_agency
  int8_t pcl_balloon_type = 0;      // balloon schedule of the first member with a balloon
  uint8_t pcl_amort_type = 0;       // first member's pi_amort_type
  char pcl_pooltype[CMO_PI_NAME_SIZE] = {};
  char pcl_pnum[CMO_PI_NAME_SIZE] = {};
  uint8_t pcl_has_balloon = 0;      // some member has a non-zero pi_balloon
  uint8_t pcl_amort_differs = 0;    // a later member's pi_amort_type differs
  int8_t pcl_contrib_type = 0;      // contribution type; -1: the first member's
  uint8_t pcl_has_po = 0;           // a member that is not CASH has a principal percentage
  // The first member's payment kind (pi_gtpm_kind), BALLOON IO mark (pi_balloon_io), coupon
  // type (pi_coupon_type), the methods of its servicing record's interest and servicing-fee day
  // counts (0 without them) and its two business-day codes (pi_businessday and
  // pi_serv_businessday).
  uint8_t pcl_pmt_kind = 0;
  int8_t pcl_balloon_flag = 0;
  int8_t pcl_coupon_formula = 0;
  int8_t pcl_dc_kind1 = 0;
  int8_t pcl_dc_kind2 = 0;
  int8_t pcl_attr1 = 0;
  int8_t pcl_attr2 = 0;
  // Balance sums.
  double pcl_sum_bal = 0.0;         // w
  double pcl_sum_origbal = 0.0;     // o
  double pcl_sum_actfactor = 0.0;   // (pi_actfactor when at least 0.0005, else pi_factor) x o
  double pcl_sum_curpmt = 0.0;      // pi_curpmt of members with positive w, while all have one
  uint8_t pcl_curpmt_stopped = 0;   // a member with positive w had no positive payment
  double pcl_sum_factor2 = 0.0;     // pi_factor_pars x o
  double pcl_sum_factor3 = 0.0;     // pi_factor_prev x w
  // w of the members whose LTV (pi_ltv), second LTV (pi_ltv2) or current LTV is not 0.
  double pcl_bal_origltv = 0.0;
  double pcl_bal_ltv = 0.0;
  double pcl_bal_curltv = 0.0;
  double pcl_sum_payday = 0.0;      // loan pay day x w; w without loan attributes
  double pcl_sum_daylag = 0.0;      // (pay day - interest-reset day, +30 below 0) x w
  // Rate, term and age sums (x w).
  double pcl_sum_gross = 0.0;       // (net + fee) x w
  double pcl_sum_gross_io = 0.0;    // that x pi_int_pct
  double pcl_sum_io = 0.0;          // pi_int_pct x w
  double pcl_sum_po = 0.0;          // pi_pct x w
  double pcl_xrs[CMO_PCL_NXRS] = {};  // XRS fraction i x pi_pct x w
  double pcl_sum_servfee = 0.0;
  double pcl_sum_servfee_io = 0.0;  // pi_servfee x pi_int_pct x w
  double pcl_sum_servfee2 = 0.0;    // the second fee field (pi_gdi_servfee) x w
  double pcl_sum_servfee2_io = 0.0; // that x pi_int_pct
  double pcl_sum_aux = 0.0;         // pi_init_percap x w
  double pcl_sum_origterm = 0.0;
  double pcl_sum_remterm = 0.0;
  double pcl_sum_remterm2 = 0.0;
  double pcl_sum_balterm = 0.0;     // pi_balloon when non-zero, else pi_origterm
  double pcl_sum_noamort = 0.0;     // pi_noamort_mos between 0 and 9998
  int32_t pcl_noamort_neg = 0;      // a negative pi_noamort_mos common to all members
  double pcl_sum_wala = 0.0;
  double pcl_sum_age = 0.0;         // book-value age (pi_bv_wala)
  double pcl_sum_avg_age = 0.0;     // the clamped age (cm_clamp_loan_age)
  double pcl_sum_delay_days = 0.0;
  // The graduation or prefund term (pi_prefund_mos) and the two graduation numbers
  // (pi_cftype32_val, pi_gtpm_val2).
  double pcl_sum_pmt_months = 0.0;
  double pcl_sum_pmt_rate1 = 0.0;
  double pcl_sum_pmt_rate2 = 0.0;
  // LTV (pi_ltv), second LTV (pi_ltv2) and current LTV (pi_cur_ltv, else the second, else the
  // first), each x w when not 0.
  double pcl_sum_origltv = 0.0;
  double pcl_sum_ltv = 0.0;
  double pcl_sum_curltv = 0.0;
  // Excess-spread sums (per rate band of the group, and above the group's threshold).
  double pcl_xrs_bal[CMO_PCL_NXRS] = {};
  double pcl_xrs_gross[CMO_PCL_NXRS] = {};
  double pcl_xs_bal = 0.0;
  double pcl_xs_gross = 0.0;
  // Prepayment histories: single-precision running sums of the PSA and CPR histories.
  float pcl_prephist1[CMO_PI_HIST_LEN] = {};
  float pcl_prephist2[CMO_PI_HIST_LEN] = {};
  // Loan status (collateral/clustering/loanstat_sums.h): per row the loan count, the balance
  // and the balance-weighted months, number and rate; the summed loss amount.
  double pcl_lstat_flag = 0.0;      // 1.0 once a member has a row with a balance
  int32_t pcl_lstat_count[CMO_PCL_NLSTAT] = {};
  double pcl_lstat_bal[CMO_PCL_NLSTAT] = {};
  float pcl_lstat_f1[CMO_PCL_NLSTAT] = {};
  float pcl_lstat_f2[CMO_PCL_NLSTAT] = {};
  float pcl_lstat_f3[CMO_PCL_NLSTAT] = {};
  double pcl_lstat_loss = 0.0;
  // Loan attributes: draw term x w, and the plain sum of the maximum draws.
  double pcl_la_drawterm = 0.0;
  double pcl_la_maxdraw = 0.0;
  // ARM steps and the first-step rate schedule.
  pcl_arm_sums pcl_armsums;
  // A copy of the first member's penalty record (owned; collateral/clustering/penalty_sums.h):
  // whole, or, for a balance-weighted schedule, without vectors and with the summed vectors in
  // their place; then `pcl_ym_type` holds the schedules' penalty type.
  ymp *pcl_ymp = nullptr;
  int32_t pcl_ym_type = 0;
  // The members' averaged YM_FORMULA values x w (collateral/clustering/clusterable_expr.h), and
  // their count, set by the first member whose formula carries them.
  double pcl_ym_values[CM_CLUSTERABLE_NVALUES] = {};
  int32_t pcl_ym_nvalues = 0;
  // A copy of the first member's bond record (owned until handed to the representative).
  pi_bond *pcl_pibond = nullptr;
  // The servicing sums, made with the first member that has a servicing record (owned).
  pcl_servicing *pcl_serv = nullptr;
  // The sums of the STATIC and the COLLAT LOANVAL variables by variable slot, made with the
  // first member that keeps loan values (collateral/clustering/loanval_sums.h).
  std::vector<double> pcl_dv_serv;
  std::vector<double> pcl_dv_coll;
  // The loan-data sums by name number: the value, the weight sum and whether a member gave the
  // item, made with the first member that gives a value (collateral/clustering/loandata_sums.h).
  std::vector<cmo_loandata> pcl_ld_vals;
  std::vector<double> pcl_ld_wts;
  std::vector<uint8_t> pcl_ld_held;
  int32_t pcl_ld_n = 0;
  // The cluster's subset groups and their membership codes (collateral/clustering/cluster_subsets.h).
  std::vector<int16_t> pcl_subgroups;
  std::vector<int8_t> pcl_subgroup_flags;
  // The cluster user callback's data word and its release function.
  void *pcl_user_data = nullptr;
  ocmo_callback_fcn pcl_user_free = nullptr;
};
using pclp = pcl *;

// A fresh accumulator through the deal's context; NULL when the allocation fails and the
// context returns.
pclp cm_new_cluster(cmop deal);
// Frees the accumulator with what it still owns (the bond copy, the servicing sums, the user data through its
// release function) and nulls the slot.
void cm_free_cluster(cmop deal, pclp &slot);

// Copies a pool name (pool number or pool type) into a name field, cut to its 20 characters.
void cm_cluster_copy_name(char *to, const char *from);

// The balance weight of a pool: its balance, 0 below 0.0005 in absolute value.
double cm_cluster_pool_weight(const pool *pip);

// Adds one pool into the accumulator.
void cm_cluster_accum(cmop deal, pool *pip, pclp acc);

// Prepayment-history sums: nothing when w is 0; a member value of 99999 poisons its slot
// (-99999 from then on), otherwise the slot adds value x w in single precision.
void cm_cluster_accum_prephist(const float *hist, float *sums, double w);
// The averages: nothing when W is below 0.01; a poisoned slot gives 99999, else sum / W.
void cm_cluster_waccum_prephist(float *hist, const float *sums, double W);
// Copies the six values of a history.
void cm_copy_prephist(const float *from, float *to);
