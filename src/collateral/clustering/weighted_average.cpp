// Weighted averaging into a representative pool (see collateral/clustering/weighted_average.h).
#include "collateral/clustering/weighted_average.h"

#include <cmath>

#include "collateral/clustering/cluster_subsets.h"
#include "collateral/clustering/int_dbldiv.h"
#include "collateral/clustering/loandata_sums.h"
#include "collateral/clustering/loanstat_sums.h"
#include "collateral/clustering/penalty_sums.h"
#include "collateral/clustering/servicing_sums.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/pool_record.h"
#include "deal/items/pool_side_records.h"
#include "deal/record/deal_alloc.h"
#include "deal/items/pool_bond.h"
#include "collateral/clustering/cluster_pools.h"
#include "parser/features/derivative_assets.h"
#include "parser/features/prefunding.h"

namespace {

constexpr double kZeroBalance = 0.0005;
constexpr double kNear = 1e-12;
constexpr int32_t kAmortKeptAlways = 2;
constexpr double kWholePct = 100.0;

// The fields every representative gets, whatever its balance.
void always_fields(cmop deal, const pcl *acc, double W, pool *rep) {
  rep->pi_curbal = W;
  rep->pi_origbal = acc->pcl_sum_origbal;
  rep->pi_curpmt = acc->pcl_sum_curpmt;
  rep->pi_category = acc->pcl_type;
  rep->pi_agency = acc->pcl_agency;
  rep->pi_cftype = acc->pcl_cftype;
  rep->pi_groupno = acc->pcl_groupno;
  rep->pi_balloon_sched = acc->pcl_balloon_type;
  rep->pi_gtpm_kind = acc->pcl_pmt_kind;
  rep->pi_balloon_io = acc->pcl_balloon_flag;
  rep->pi_coupon_type = acc->pcl_coupon_formula;
  rep->pi_daycount = acc->pcl_dc_kind1;
  rep->pi_serv_daycount = acc->pcl_dc_kind2;
  rep->pi_businessday = acc->pcl_attr1;
  rep->pi_serv_businessday = acc->pcl_attr2;
  if (acc->pcl_amort_type == kAmortKeptAlways || !acc->pcl_amort_differs || acc->pcl_npools == 1)
    rep->pi_amort_type = acc->pcl_amort_type;
  cm_cluster_copy_name(rep->pi_pooltype, acc->pcl_pooltype);
  // A cluster of several pools is named by its builder.
  const bool own_name = acc->pcl_npools == 1 || deal->closing_sched_case == 2;
  cm_cluster_copy_name(rep->pi_pnum, own_name ? acc->pcl_pnum : "000000");
}

void term_fields(const pcl *acc, double W, pool *rep) {
  rep->pi_remterm = int_dbldiv(acc->pcl_sum_remterm, W);
  rep->pi_remterm2 = int_dbldiv(acc->pcl_sum_remterm2, W);
  rep->pi_wala = int_dbldiv(acc->pcl_sum_wala, W);
  rep->pi_pars_wala = int_dbldiv(acc->pcl_sum_avg_age, W);
  rep->pi_bv_wala = int_dbldiv(acc->pcl_sum_age, W + 0.499999);
  rep->pi_prefund_mos = int_dbldiv(acc->pcl_sum_pmt_months, W);
  rep->pi_cftype32_val = acc->pcl_sum_pmt_rate1 / W;
  rep->pi_gtpm_val2 = acc->pcl_sum_pmt_rate2 / W;
  rep->pi_origterm = int_dbldiv(acc->pcl_sum_origterm, W);
  rep->pi_noamort_mos =
      acc->pcl_noamort_neg < 0 ? acc->pcl_noamort_neg : int_dbldiv(acc->pcl_sum_noamort, W);
  rep->pi_delay_days = static_cast<uint8_t>(int_dbldiv(acc->pcl_sum_delay_days, W));
  rep->pi_balloon = 0;
  if (acc->pcl_has_balloon) {
    rep->pi_balloon = int_dbldiv(acc->pcl_sum_balterm, W);
    // Lowered to the end of the averaged term only when the sums themselves allow it.
    const int32_t end = rep->pi_wala + rep->pi_remterm;
    if (rep->pi_balloon > end &&
        acc->pcl_sum_balterm <= acc->pcl_sum_wala + acc->pcl_sum_remterm + 1)
      rep->pi_balloon = end;
  }
}

void rate_fields(const pcl *acc, double W, pool *rep) {
  rep->pi_pct = acc->pcl_sum_po / W;
  if (std::fabs(rep->pi_pct - 100.0) < kNear) rep->pi_pct = 100.0;
  const double g = acc->pcl_sum_gross / W;
  rep->pi_int_pct = acc->pcl_sum_io / W;
  // The interest percentage carries the gross coupon the interest strips are paid from.
  if (g > 1e-10 && acc->pcl_sum_io >= kZeroBalance)
    rep->pi_int_pct *= (acc->pcl_sum_gross_io / acc->pcl_sum_io) / g;
  const bool no_interest = rep->pi_int_pct <= 1e-15;
  rep->pi_servfee = no_interest ? acc->pcl_sum_servfee / W
                                : acc->pcl_sum_servfee_io / W / rep->pi_int_pct;
  rep->pi_gdi_servfee = no_interest ? acc->pcl_sum_servfee2 / W
                                    : acc->pcl_sum_servfee2_io / W / rep->pi_int_pct;
  rep->pi_init_percap = acc->pcl_sum_aux / W;
  rep->pi_wac = g - rep->pi_servfee;
  if (std::fabs(rep->pi_wac) < kNear) rep->pi_wac = 0.0;
}

void factor_fields(const pcl *acc, double W, pool *rep) {
  const double ob = acc->pcl_sum_origbal;
  rep->pi_factor = ob == 0.0 ? W : W / ob;
  rep->pi_actfactor = 0.0;
  if (ob != 0.0 && std::fabs(acc->pcl_sum_actfactor - W) >= 0.01)
    rep->pi_actfactor = acc->pcl_sum_actfactor / ob;
  rep->pi_factor_pars = ob == 0.0 ? 0.0 : acc->pcl_sum_factor2 / ob;
  rep->pi_factor_prev = acc->pcl_sum_factor3 / W;
}

// Each LTV is the mean over the members that have one.
void ltv_fields(const pcl *acc, pool *rep) {
  const auto mean = [](double sum, double bal, float &to) {
    if (bal != 0.0) to = static_cast<float>(sum / bal);
  };
  mean(acc->pcl_sum_origltv, acc->pcl_bal_origltv, rep->pi_ltv);
  mean(acc->pcl_sum_ltv, acc->pcl_bal_ltv, rep->pi_ltv2);
  mean(acc->pcl_sum_curltv, acc->pcl_bal_curltv, rep->pi_cur_ltv);
}

// The XRS fractions of a representative of an ordinary group with rate bands.
void xrs_fields(cmop deal, const pcl *acc, double W, pool *rep) {
  const group *g = cm_group_at(deal, acc->pcl_groupno);
  if (!g || g->gp_kind != CMO_GROUP_ORDINARY || cm_group_nbands(g) == 0) return;
  if (!rep->pi_xrs_frac) rep->pi_xrs_frac = cmo_alloc_vector<double>(deal, CMO_PI_XRS_SLOTS);
  if (!rep->pi_xrs_frac || W == 0.0) return;
  for (int32_t i = 0; i < CMO_PCL_NXRS; ++i)
    rep->pi_xrs_frac[i] = acc->pcl_sum_po > 0.0 ? acc->pcl_xrs[i] / acc->pcl_sum_po : 0.0;
}

void loanattr_fields(cmop deal, const pcl *acc, double W, pool *rep) {
  if (acc->pcl_la_drawterm > 0.0) {
    if (loanattr *la = cm_pars_make_loanattrp(deal, rep)) {
      la->la_draw_term = int_dbldiv(acc->pcl_la_drawterm, W);
      la->la_max_draw = acc->pcl_la_maxdraw;
    }
  }
  const int32_t payday = acc->pcl_sum_payday > 0.0 ? int_dbldiv(acc->pcl_sum_payday, W) : 0;
  if (payday > 0 && payday != 1)
    if (loanattr *la = cm_pars_make_loanattrp(deal, rep)) la->la_payday = payday;
  if (acc->pcl_sum_daylag > 0.0 && W > 0.0) {
    loanattr *la = rep->pi_loanattrp;
    int32_t day = (la ? la->la_payday : 1) - int_dbldiv(acc->pcl_sum_daylag, W);
    if (day < 1) day += 30;
    if (loanattr *made = cm_pars_make_loanattrp(deal, rep)) made->la_int_reset_day = day;
  }
}

// During the weighted-average-pool build the terms stay within the deal's longest pool terms
// (a deal that recorded no maximum is not capped).
void cap_terms(cmop deal, pool *rep) {
  if (!deal->clus.wavg_in_progress) return;
  const int32_t rem = deal->coll.max_remterm;
  const int32_t orig = deal->coll.max_origterm;
  if (rem > 0) {
    if (rep->pi_remterm > rem) rep->pi_remterm = rem;
    if (rep->pi_remterm2 > rem) rep->pi_remterm2 = rem;
  }
  if (orig > 0 && rep->pi_origterm > orig) rep->pi_origterm = orig;
}

// The representative's servicing record (made when missing), written by the averaging: it now
// holds servicing information, so the loan gets the per-period loan callback; NULL when an
// allocation failed and came back.
cmpiserv *own_servicing(cmop deal, pool *rep) {
  cmpiserv *s = rep->pi_cmpiservp ? rep->pi_cmpiservp : cm_malloc_piservp(deal, rep);
  if (!s) return nullptr;
  s->cmpiserv_flags2 &= ~CMO_SERV_MADE_BY_SEASONED;
  s->cmpiserv_flags |= CMO_SERV_FEATURES;
  return s;
}

// A representative of a typed cluster carries the type; the deal then weighs its pools by type.
void contribution_type(cmop deal, const pcl *acc, pool *rep) {
  if (acc->pcl_contrib_type <= 0) return;
  cmpiserv *s = own_servicing(deal, rep);
  if (!s) return;
  s->cmpiserv_ref_kind = acc->pcl_contrib_type;
  deal->coll.collat_adjust = 1;
}

// A representative of credit default swaps that reference no asset references itself, whole,
// as a CDS line without REF_PNUM does.
void swap_reference(cmop deal, const pcl *acc, pool *rep) {
  if (acc->pcl_type != CMO_POOL_CAT_SWAP || acc->pcl_agency != CMO_AGENCY_CDS) return;
  cmpiserv *s = own_servicing(deal, rep);
  if (!s || s->serv_ref_pip) return;
  s->serv_ref_pip = rep;
  s->cmpiserv_ref_pct = kWholePct;
}

} // namespace

int32_t cm_cluster_waccum(cmop deal, pclp acc, pool *rep) {
  rep->pi_ocmop = deal->ocmop;
  contribution_type(deal, acc, rep);
  swap_reference(deal, acc, rep);
  double W = acc->pcl_sum_bal;
  if (std::fabs(W) < kZeroBalance) W = acc->pcl_sum_bal = 0.0;
  always_fields(deal, acc, W, rep);
  if (W == 0.0) {
    if (acc->pcl_has_po) rep->pi_pct = rep->pi_int_pct = 100.0;
  } else {
    term_fields(acc, W, rep);
    rate_fields(acc, W, rep);
    factor_fields(acc, W, rep);
    ltv_fields(acc, rep);
    loanattr_fields(deal, acc, W, rep);
    cm_cluster_waccum_prephist(rep->pi_psa_hist, acc->pcl_prephist1, W);
    cm_cluster_waccum_prephist(rep->pi_cpr_hist, acc->pcl_prephist2, W);
  }
  cm_cluster_waccum_piserv(deal, acc, rep);
  cm_cluster_waccum_arm(deal, acc->pcl_armsums, W, rep);
  cm_cluster_waccum_loanstat(deal, acc, W, rep);
  cm_cluster_waccum_ym(deal, acc, W, rep);
  xrs_fields(deal, acc, W, rep);
  if (acc->pcl_pibond) {
    cm_free_pi_bond(deal, rep->pi_bondp);
    rep->pi_bondp = acc->pcl_pibond;
    acc->pcl_pibond = nullptr;
  }
  // A prefunding representative is moved on by its prefunding months, as its members were.
  if (rep->pi_gtpm_kind == CMO_LOAN_KIND_PREFUND) {
    cm_adjust_pi_for_prefund(deal, rep, 0);
    rep->pi_pars_wala = cm_clamp_loan_age(deal, rep);
  }
  cap_terms(deal, rep);
  cm_cluster_waccum_subsets(deal, acc, rep);
  cm_cluster_waccum_loandata(deal, acc, rep);
  return acc->pcl_npools;
}
