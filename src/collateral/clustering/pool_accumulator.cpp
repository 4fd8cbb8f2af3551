// The pool cluster accumulator and the accumulation of one pool (see
// collateral/clustering/pool_accumulator.h).
#include "collateral/clustering/pool_accumulator.h"

#include <cmath>
#include <cstring>

#include "collateral/clustering/cluster_pools.h"
#include "collateral/clustering/cluster_unbuilt.h"
#include "collateral/clustering/cluster_subsets.h"
#include "collateral/clustering/cluster_user_calls.h"
#include "collateral/clustering/contrib_frac.h"
#include "collateral/clustering/loandata_sums.h"
#include "collateral/clustering/loanstat_sums.h"
#include "collateral/clustering/penalty_sums.h"
#include "collateral/clustering/servicing_sums.h"
#include "deal/items/pool_bond.h"
#include "deal/items/pool_record.h"
#include "deal/items/pool_side_records.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/forex.h"
#include "parser/children/child_tranche_lookup.h"
#include "parser/features/prefunding.h"

namespace {

constexpr double kZeroBalance = 0.0005;
constexpr int32_t kNoAmortNever = 9999;

// The member features whose sums are not built yet.
void refuse_unbuilt_features(cmop deal, const pool *pip) {
  if (pip->pi_gtpm_kind == CMO_LOAN_KIND_PREFUND && pip->pi_cmpiservp &&
      pip->pi_cmpiservp->cmpiserv_prefund_nmos > 0)
    cm_cluster_unbuilt(deal, "Prefunded cluster members with servicing prefund months");
}

// A deal whose text names several currencies converts its amounts between groups.
bool converts_currencies(const cmo *deal) { return deal->run.cmo_single_currency == -1; }

// A prefunding member is summed with its terms and ages before the prefunding months, and put
// back however the accumulation ends.
struct prefund_moved_back {
  cmop deal;
  pool *pip;
  prefund_moved_back(cmop d, pool *p)
      : deal(d), pip(p->pi_gtpm_kind == CMO_LOAN_KIND_PREFUND ? p : nullptr) {
    if (pip) cm_adjust_pi_for_prefund(deal, pip, 1);
  }
  ~prefund_moved_back() {
    if (pip) cm_adjust_pi_for_prefund(deal, pip, 0);
  }
  prefund_moved_back(const prefund_moved_back &) = delete;
  prefund_moved_back &operator=(const prefund_moved_back &) = delete;
};

void first_member_fields(cmop deal, const pool *pip, pcl *acc) {
  if (acc->pcl_contrib_type == CMO_CONTRIB_OPEN) acc->pcl_contrib_type = cm_pool_contrib_type(pip);
  cm_cluster_copy_name(acc->pcl_pooltype, pip->pi_pooltype);
  cm_cluster_copy_name(acc->pcl_pnum, pip->pi_pnum);
  acc->pcl_type = pip->pi_category;
  acc->pcl_agency = static_cast<uint8_t>(pip->pi_agency & 0xFF);
  acc->pcl_cftype = pip->pi_cftype;
  acc->pcl_amort_type = pip->pi_amort_type;
  acc->pcl_pmt_kind = pip->pi_gtpm_kind;
  acc->pcl_balloon_flag = pip->pi_balloon_io;
  acc->pcl_coupon_formula = pip->pi_coupon_type;
  // The representative's day-count codes match the day counts it is handed.
  const cmpiserv *s = pip->pi_cmpiservp;
  acc->pcl_dc_kind1 = s ? cm_cluster_daycount_kind(s->cmpiserv_daycount.get()) : 0;
  acc->pcl_dc_kind2 = s ? cm_cluster_daycount_kind(s->cmpiserv_daycount_servfee.get()) : 0;
  acc->pcl_attr1 = pip->pi_businessday;
  acc->pcl_attr2 = pip->pi_serv_businessday;
  if (pip->pi_bondp && !acc->pcl_pibond) acc->pcl_pibond = cm_copy_pi_bond(deal, pip->pi_bondp);
}

// Terms, ages, the graduation terms, the balloon and the interest-only months, all x w.
void term_sums(const cmo *deal, const pool *pip, double w, bool first, pcl *acc) {
  acc->pcl_sum_origterm += pip->pi_origterm * w;
  acc->pcl_sum_remterm += pip->pi_remterm * w;
  acc->pcl_sum_remterm2 += pip->pi_remterm2 * w;
  acc->pcl_sum_wala += pip->pi_wala * w;
  acc->pcl_sum_age += pip->pi_bv_wala * w;
  acc->pcl_sum_avg_age += cm_clamp_loan_age(deal, pip) * w;
  acc->pcl_sum_delay_days += pip->pi_delay_days * w;
  acc->pcl_sum_pmt_months += pip->pi_prefund_mos * w;
  acc->pcl_sum_pmt_rate1 += pip->pi_cftype32_val * w;
  acc->pcl_sum_pmt_rate2 += pip->pi_gtpm_val2 * w;
  acc->pcl_sum_balterm += (pip->pi_balloon != 0 ? pip->pi_balloon : pip->pi_origterm) * w;
  if (pip->pi_balloon != 0) {
    // The first member with a balloon gives the type; a later one replaces a "no balloon" type.
    if (!acc->pcl_has_balloon || acc->pcl_balloon_type == CMO_BALLOON_NOT_BALLOON)
      acc->pcl_balloon_type = pip->pi_balloon_sched;
    acc->pcl_has_balloon = 1;
  }
  const int32_t n = pip->pi_noamort_mos;
  if (n >= 0 && n < kNoAmortNever) acc->pcl_sum_noamort += n * w;
  if (first && acc->pcl_npools == 0)
    acc->pcl_noamort_neg = n < 0 ? n : 0;
  else if (n != acc->pcl_noamort_neg)
    acc->pcl_noamort_neg = 0;
}

// Pay day, day lag and draws of the loan attributes.
void loanattr_sums(const pool *pip, double w, pcl *acc) {
  const loanattr *la = pip->pi_loanattrp;
  if (!la) {
    acc->pcl_sum_payday += w;
    return;
  }
  acc->pcl_la_drawterm += la->la_draw_term * w;
  if (la->la_max_draw > 0.0) acc->pcl_la_maxdraw += la->la_max_draw;
  acc->pcl_sum_payday += la->la_payday * w;
  if (la->la_int_reset_day > 0) {
    int32_t lag = (la->la_payday < 1 ? 1 : la->la_payday) - la->la_int_reset_day;
    if (lag < 0) lag += 30;
    acc->pcl_sum_daylag += lag * w;
  }
}

// The three LTVs, each with the balance of the members that have one.
void ltv_sums(const pool *pip, double w, pcl *acc) {
  const auto add = [w](double v, double &sum, double &bal) {
    if (v == 0.0) return;
    sum += v * w;
    bal += w;
  };
  add(pip->pi_ltv, acc->pcl_sum_origltv, acc->pcl_bal_origltv);
  add(pip->pi_ltv2, acc->pcl_sum_ltv, acc->pcl_bal_ltv);
  const float cur =
      pip->pi_cur_ltv != 0.0f ? pip->pi_cur_ltv : pip->pi_ltv2 != 0.0f ? pip->pi_ltv2 : pip->pi_ltv;
  add(cur, acc->pcl_sum_curltv, acc->pcl_bal_curltv);
}

// The weights and rates a member is summed with.
struct member_terms {
  double o = 0.0;     // original-balance weight
  double w = 0.0;     // balance weight
  double frac = 1.0;  // contribution fraction
  double net = 0.0;   // net rate
  double fee = 0.0;   // servicing rate
  double h = 0.0;     // HMBS servicing fee
};

// The weights scaled by the member's contribution fraction; an HMBS member is summed at its
// participation balance and at its rate less the HMBS fee, with no servicing rate of its own.
member_terms terms_of(cmop deal, pool *pip, pcl *acc) {
  member_terms t;
  t.o = pip->pi_origbal;
  t.w = cm_cluster_pool_weight(pip);
  if (deal->coll.collat_adjust || acc->pcl_contrib_type >= CMO_CONTRIB_BAND_FIRST) {
    if (acc->pcl_contrib_type == CMO_CONTRIB_OPEN) acc->pcl_contrib_type = cm_pool_contrib_type(pip);
    t.frac = cm_calc_contrib_frac(deal, pip, acc->pcl_contrib_type);
    if (t.frac != 1.0) {
      t.o *= t.frac;
      t.w *= t.frac;
    }
  }
  if (acc->pcl_groupno < 0) acc->pcl_groupno = pip->pi_groupno;
  // A member of another group counts in the currency of the cluster's group, at the current
  // collateral period's exchange rate.
  if (converts_currencies(deal) && pip->pi_groupno != acc->pcl_groupno) {
    const double fx = cm_group_currency_convert_frac_collatper(deal, pip->pi_groupno,
                                                                acc->pcl_groupno, deal->clock.collatper);
    t.o *= fx;
    t.w *= fx;
  }
  t.net = pip->pi_wac;
  t.fee = pip->pi_servfee;
  if (acc->pcl_contrib_type == CMO_CONTRIB_HMBS) {
    const cm_hmbs_terms h = cm_cluster_hmbs_terms(deal, pip);
    t.h = h.fee;
    t.net = pip->pi_wac - h.fee;
    t.fee = 0.0;
    if (h.has_balance) t.w = h.balance;
  }
  return t;
}

void rate_sums(const pool *pip, const member_terms &t, double p, pcl *acc) {
  const double w = t.w;
  const double net = t.net;
  const double fee = t.fee;
  const double io = pip->pi_int_pct;
  const double g = (net + fee) * w;
  acc->pcl_sum_gross += g;
  acc->pcl_sum_gross_io += g * io;
  acc->pcl_sum_po += p * w;
  acc->pcl_sum_io += io * w;
  acc->pcl_sum_servfee += fee * w;
  acc->pcl_sum_servfee_io += fee * io * w;
  acc->pcl_sum_servfee2 += pip->pi_gdi_servfee * w;
  acc->pcl_sum_servfee2_io += pip->pi_gdi_servfee * io * w;
  if (pip->pi_xrs_frac)
    for (int32_t i = 0; i < CMO_PCL_NXRS; ++i) acc->pcl_xrs[i] += pip->pi_xrs_frac[i] * p * w;
}

} // namespace

void cm_cluster_copy_name(char *to, const char *from) {
  const size_t n = strnlen(from, CMO_PI_NAME_SIZE - 1);
  std::memcpy(to, from, n);
  to[n] = '\0';
}

pclp cm_new_cluster(cmop deal) { return cmo_alloc_record<pcl>(deal); }

void cm_free_cluster(cmop deal, pclp &slot) {
  if (!slot) return;
  cm_free_pi_bond(deal, slot->pcl_pibond);
  cm_free_ymp(deal, slot->pcl_ymp);
  cm_free_cluster_serv(deal, slot->pcl_serv);
  if (slot->pcl_user_data && slot->pcl_user_free)
    reinterpret_cast<void (*)(void *, int32_t)>(slot->pcl_user_free)(slot->pcl_user_data, 0);
  cmo_free_record(deal, slot);
}

double cm_cluster_pool_weight(const pool *pip) {
  const double w = cm_pool_balance(pip);
  return std::fabs(w) < kZeroBalance ? 0.0 : w;
}

void cm_cluster_accum(cmop deal, pool *pip, pclp acc) {
  if (!pip || !acc) return;
  refuse_unbuilt_features(deal, pip);
  const member_terms t = terms_of(deal, pip, acc);
  const double o = t.o;
  const double w = t.w;
  // A holding of an interest-only child tranche holds no principal, whatever its line says.
  const double p = cm_underlying_asset_is_io(deal, pip) ? 0.0 : pip->pi_pct;
  if (p != 0.0 && pip->pi_category != CMO_POOL_CAT_CASH) acc->pcl_has_po = 1;
  const bool first = acc->pcl_npools == 0 || (acc->pcl_sum_bal == 0.0 && w != 0.0);
  if (deal->alteropt && deal->alteropt->alto_ignore_paiddown_collat) {
    // Paid-down members are left out; a live member after paid-down ones starts the sums over.
    if (w == 0.0 && !first) return;
    if (first && acc->pcl_sum_origbal > 0.0) {
      acc->pcl_sum_origbal = 0.0;
      acc->pcl_npools = 0;
    }
  }
  acc->pcl_sum_bal += w;
  const double actfactor = pip->pi_actfactor >= kZeroBalance ? pip->pi_actfactor : pip->pi_factor;
  // An HMBS member's factors count at its participation balance.
  const bool hmbs = acc->pcl_contrib_type == CMO_CONTRIB_HMBS;
  acc->pcl_sum_actfactor += hmbs ? w : actfactor * o;
  acc->pcl_sum_factor2 += hmbs ? w : pip->pi_factor_pars * o;
  acc->pcl_sum_factor3 += pip->pi_factor_prev * w;
  prefund_moved_back moved(deal, pip);
  term_sums(deal, pip, w, first, acc);
  acc->pcl_npools += 1;
  cm_cluster_user_call(deal, pip, w, acc);
  if (first) {
    first_member_fields(deal, pip, acc);
    cm_cluster_first_subsets(pip, acc);
  } else if (pip->pi_amort_type != acc->pcl_amort_type) {
    acc->pcl_amort_differs = 1;
  }
  acc->pcl_sum_origbal += o;
  acc->pcl_sum_aux += pip->pi_init_percap * w;
  if (w > 0.0 && !acc->pcl_curpmt_stopped) {
    if (pip->pi_curpmt > 0.0) {
      acc->pcl_sum_curpmt += pip->pi_curpmt;
    } else {
      acc->pcl_sum_curpmt = 0.0;
      acc->pcl_curpmt_stopped = 1;
    }
  }
  ltv_sums(pip, w, acc);
  loanattr_sums(pip, w, acc);
  rate_sums(pip, t, p, acc);
  cm_cluster_accum_xrs_subsets(deal, pip, acc);
  cm_cluster_accum_arm(deal, pip, w, t.h, acc->pcl_armsums);
  cm_cluster_accum_prephist(pip->pi_psa_hist, acc->pcl_prephist1, w);
  cm_cluster_accum_prephist(pip->pi_cpr_hist, acc->pcl_prephist2, w);
  cm_cluster_accum_loanstat(pip, w, t.frac, acc);
  cm_cluster_accum_ym(deal, pip, w, acc);
  cmo_cluster_accum_pclp_piserv(deal, pip, acc, w);
  cm_cluster_accum_pclp_loandata(deal, pip, acc, w);
}

void cm_cluster_accum_prephist(const float *hist, float *sums, double w) {
  if (w == 0.0) return;
  for (int32_t i = 0; i < CMO_PI_HIST_LEN; ++i) {
    if (hist[i] == CMO_PREPHIST_NO_VALUE)
      sums[i] = CMO_PREPHIST_POISONED;
    else if (sums[i] != CMO_PREPHIST_POISONED)
      sums[i] += static_cast<float>(hist[i] * w);
  }
}

void cm_cluster_waccum_prephist(float *hist, const float *sums, double W) {
  if (W < 0.01) return;
  for (int32_t i = 0; i < CMO_PI_HIST_LEN; ++i)
    hist[i] = sums[i] == CMO_PREPHIST_POISONED ? CMO_PREPHIST_NO_VALUE
                                               : static_cast<float>(sums[i] / W);
}

void cm_copy_prephist(const float *from, float *to) {
  std::memcpy(to, from, sizeof(float) * CMO_PI_HIST_LEN);
}
