// Weighted-average pools of a deal and its groups (see collateral/clustering/wavg_pools.h).
#include "collateral/clustering/wavg_pools.h"

#include <cmath>
#include <vector>

#include "clock/pnote_pools.h"
#include "collateral/agencypools/agency_pool_record.h"
#include "collateral/agencypools/mbspool_connection.h"
#include "collateral/clustering/cluster_collat.h"
#include "collateral/clustering/cluster_unbuilt.h"
#include "collateral/clustering/contrib_frac.h"
#include "collateral/clustering/int_dbldiv.h"
#include "collateral/clustering/partial_group_pools.h"
#include "collateral/clustering/synthetic_group_sums.h"
#include "collateral/clustering/weighted_average.h"
#include "collateral/clustering/xrs_sums.h"
#include "deal/errors/entity_errors.h"
#include "deal/items/blocks.h"
#include "deal/items/group_balances.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/pool_cluster.h"
#include "deal/items/pool_record.h"
#include "deal/items/record_vectors.h"
#include "parser/features/payment_stages.h"

namespace {

constexpr double kZeroBalance = 0.0005;
// The group number of a tranche whose blocks lie in different groups.
constexpr int32_t kTrancheAcrossGroups = -999;
// The pool-deal kinds of a deal opened from one FHLMC, FNMA, GNMA or GNMA II pool.
constexpr uint8_t kFirstAgencyPoolDeal = 2;
constexpr uint8_t kLastAgencyPoolDeal = 5;
// The factor history the speeds read: the months 0 to 12 back.
constexpr size_t kSpeedHistoryMonths = 13;

// Adds a pool into a group's accumulator. A note group (one that names notes by tag) takes the
// pool's notes it names in the pool's place, so that it averages the notes' own terms.
void accum_pool_in_group(cmop deal, pool *p, const group *g, pclp a) {
  for (pool *n : cm_group_pnote_pips(deal, p, *g)) cm_cluster_accum(deal, n, a);
  if (cm_group_accums_xrs(g)) cm_accum_xrs_wac(deal, p, g->gp_no, a);
}

// The groups a call builds: the one asked for, or every group of the deal.
std::vector<group *> groups_to_build(cmop deal, const int32_t *groupno) {
  std::vector<group *> out;
  if (groupno) {
    if (group *g = cm_group_at(deal, *groupno))
      out.push_back(g);
    else
      cm_group_errdieno(deal, *groupno);
    return out;
  }
  for (int32_t n = 0; n <= deal->top_groupno; ++n)
    if (group *g = cm_group_at(deal, n)) out.push_back(g);
  return out;
}

template <class F> void each_pool(cmop deal, pool *const *vpools, F &&f) {
  if (vpools) {
    for (pool *const *p = vpools; *p; ++p) f(*p);
    return;
  }
  for (pool *p = deal->run.pools; p; p = p->pi_next) f(p);
}

// The accumulator of a group: its number, its contribution type (that of a rate-band strip or
// the HMBS group, else 0) and the deal's default category, which the first pool replaces by its
// own.
pclp new_group_acc(cmop deal, const group *g) {
  pclp a = cm_new_cluster(deal);
  if (!a) return nullptr;
  a->pcl_groupno = g->gp_no;
  a->pcl_contrib_type = cm_group_contrib_type(g);
  a->pcl_type = cm_assgn_default_pi_category(deal);
  return a;
}

// An old pool of a subgroup stays while the clustering that made it is in force.
bool keeps_old_pool(const cmo *deal, const group *g) {
  const uint8_t mode = deal->grp.cmo_cluster_mode;
  return (mode == CM_CLUSTER_MODE_AS_SET || mode == CM_CLUSTER_MODE_EXACT) && g->gp_no != 0 &&
         g->gp_wavg_pip;
}

// Moves the accumulator's user data and the all-interest-only mark onto the group's pool.
void hand_over_cluster_marks(cmop deal, pcl *a, group *g) {
  if (!g->gp_wavg_pip || (!a->pcl_user_data && a->pcl_has_po)) return;
  pi_cluster *c = cm_pi_cluster_of(deal, g->gp_wavg_pip);
  if (!c) return;
  cm_release_picluster_userdata(c);
  if (a->pcl_user_data) {
    c->picl_user_data = a->pcl_user_data;
    c->picl_user_free = deal->cluster ? deal->cluster->cluster_user_free_fcn : nullptr;
    a->pcl_user_data = nullptr;
  }
  if (!a->pcl_has_po) c->picl_all_io = 1;
}

// A child deal's tranche whose blocks lie in more than one group gets a pool of its own, so that
// its holder sees the collateral of all those groups; a tranche within one group is seen through
// that group's pool. The tranche records keep no pool yet, so a child with such a tranche stops
// here.
void make_tranche_pools(cmop deal) {
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next)
    if (cm_tranche_groupno(deal, t->t_trno) == kTrancheAcrossGroups) {
      cm_cluster_unbuilt(deal, "Weighted-average pools of child tranches across groups");
      return;
    }
}

// The deal's pool of a deal opened from one agency pool takes the pool's CPR and PSA speeds
// since issue and over 1, 3, 6, 9 and 12 months from the deal's factor history, as the agency
// pool itself does (collateral/agencypools/agency_pool_record.h). Months the history does not
// reach read as unreported: their speeds have no value.
void agency_pool_speeds(cmop deal, pool *rep) {
  std::vector<double> f = cm_deal_mbspool(deal).mbspool_vfactor;
  if (f.size() < kSpeedHistoryMonths) f.resize(kSpeedHistoryMonths, 0.0);
  cm_mbspool_hist_speeds(deal, rep, f.data());
}

// The deal's pool is group 0's; with cluster details it also carries the averages of all pools.
void set_deal_pool(cmop deal) {
  group *g0 = cm_group_at(deal, 0);
  if (!g0) {
    cm_group_errdieno(deal, 0);
    return;
  }
  deal->clus.cmo_wavg_pip = g0->gp_wavg_pip;
  if (deal->clus.cmo_wavg_pip && deal->cluster && deal->cluster->cluster_with_details)
    cm_cluster_wavg(deal, nullptr, deal->run.pools, deal->clus.cmo_wavg_pip, 0);
  if (deal->parent) make_tranche_pools(deal);
}

// Clears the in-progress mark on every way out.
struct in_progress {
  cmop deal;
  explicit in_progress(cmop d) : deal(d) { deal->clus.wavg_in_progress = 1; }
  ~in_progress() { deal->clus.wavg_in_progress = 0; }
  in_progress(const in_progress &) = delete;
  in_progress &operator=(const in_progress &) = delete;
};

// The accumulators of one call by group number; they are freed on every way out.
struct group_accs {
  cmop deal;
  std::vector<pclp> v;
  group_accs(cmop d, int32_t n) : deal(d), v(static_cast<size_t>(n), nullptr) {}
  ~group_accs() {
    for (pclp &a : v) cm_free_cluster(deal, a);
  }
  group_accs(const group_accs &) = delete;
  group_accs &operator=(const group_accs &) = delete;
};

// A WACIO strip's weight and coupon are those of the group it strips (its first component).
void wacio_of_component(cmop deal, group *g) {
  if (g->gp_nsubgroups < 1) return;
  const group *c = cm_group_at(deal, g->gp_vsubgroups[0]);
  if (!c) {
    cm_group_errdieno(deal, g->gp_vsubgroups[0]);
    return;
  }
  g->gp_wacio_wt = c->gp_wacio_wt;
  g->gp_wacio_coupon = c->gp_wacio_coupon;
}

// A band strip's pool lies wholly in its band; a WACIO strip's pool earns the strip's coupon
// with no servicing of its own.
void strip_pool_fields(cmop deal, const group *g, pool *rep) {
  if (g->gp_kind == CMO_GROUP_XRS_WACIO) {
    rep->pi_wac = g->gp_wacio_coupon;
    rep->pi_servfee = 0.0;
    return;
  }
  if (g->gp_kind != CMO_GROUP_XRS || !g->gp_formula || g->gp_nsubgroups < 1 ||
      !rep->pi_xrs_frac || g->gp_nxrs < 1)
    return;
  const group *c = cm_group_at(deal, g->gp_vsubgroups[0]);
  if (!c) {
    cm_group_errdieno(deal, g->gp_vsubgroups[0]);
    return;
  }
  const int32_t band = g->gp_vxrs[0]->xrs_bandno - 1;
  for (int32_t i = 0; i < cm_group_nbands(c) && i < CMO_PI_XRS_SLOTS; ++i)
    rep->pi_xrs_frac[i] = i == band ? 1.0 : 0.0;
}

} // namespace

int cm_need_to_accum_pool_in_group(cmop deal, pool *pip, int32_t groupno) {
  if (groupno == 0 && cm_pool_outside_partial_groups(deal, pip)) return 0;
  if (groupno != 0 && !cm_pool_is_in_group_collatper(deal, pip, groupno, deal->clock.collatper))
    return 0;
  return 1;
}

void cm_cluster_wavg(cmop deal, group *g, pool *members, pool *rep, int32_t mode) {
  if (g) {
    g->gp_wavg_coupon = rep->pi_wac;
    g->gp_wavg_servfee = rep->pi_servfee;
    if (g->gp_kind == CMO_GROUP_HMBS) return;
  }
  double sum_v = 0.0, sum_cpn = 0.0, sum_fee = 0.0, sum_term = 0.0;
  for (pool *p = members; p; p = p->pi_next) {
    if (!cm_need_to_accum_pool_in_group(deal, p, rep->pi_groupno)) continue;
    const double v = cm_cluster_pool_weight(p);
    const int32_t term = p->pi_clusterp ? p->pi_clusterp->picl_wavg_remterm : p->pi_remterm;
    sum_v += v;
    sum_cpn += v * p->pi_wac;
    sum_fee += v * p->pi_servfee;
    sum_term += v * term;
  }
  const bool any = std::fabs(sum_v) >= kZeroBalance;
  const double coupon = any ? sum_cpn / sum_v : 0.0;
  const double fee = any ? sum_fee / sum_v : 0.0;
  const int32_t remterm = any ? int_dbldiv(sum_term, sum_v) : 0;
  if (mode == 0) {
    if (pi_cluster *c = cm_pi_cluster_of(deal, rep)) {
      c->picl_wavg_coupon = coupon;
      c->picl_wavg_servfee = fee;
      c->picl_wavg_remterm = remterm;
    }
  } else {
    rep->pi_wac = coupon;
    rep->pi_servfee = fee;
  }
}

void cm_create_wavg_from_vtot_pclp(cmop deal, group *g, pclp *accs) {
  pclp a = accs[g->gp_no];
  if (!a) return;
  pool *rep = cm_new_pip(deal);
  if (!rep) return;
  g->gp_wavg_pip = rep;
  cm_cluster_accum_synthetic_pseudogroup(deal, g, accs);
  // A WACIO strip holds interest only; the HMBS group's original balance is the deal's own.
  if (g->gp_kind == CMO_GROUP_XRS_WACIO) {
    a->pcl_sum_po = 0.0;
    a->pcl_has_po = 0;
  } else if (g->gp_kind == CMO_GROUP_HMBS) {
    a->pcl_sum_origbal = cm_coll_orig_bal(deal, g->gp_no);
  }
  cm_cluster_waccum(deal, a, rep);
  rep->pi_groupno = g->gp_no;
  // The update file's history of the group replaces the averaged speeds it has.
  bool psa = false, cpr = false;
  for (int32_t i = 0; i < 5; ++i) {
    psa = psa || g->group_psa[i] != 0.0f;
    cpr = cpr || g->group_cpr[i] != 0.0f;
  }
  for (int32_t i = 0; i < 5; ++i) {
    if (psa) rep->pi_psa_hist[i] = g->group_psa[i];
    if (cpr) rep->pi_cpr_hist[i] = g->group_cpr[i];
  }
  // A synthetic group's coupon fields are its pool's own: its pools are its components'.
  if (a->pcl_from_components) {
    g->gp_wavg_coupon = rep->pi_wac;
    g->gp_wavg_servfee = rep->pi_servfee;
  } else {
    cm_cluster_wavg(deal, g, deal->run.pools, rep, 1);
  }
  for (int32_t i = 0; i < cm_group_nbands(g); ++i)
    if (a->pcl_xrs_bal[i] > 0.0) g->gp_xrs_coupon[i] = a->pcl_xrs_gross[i] / a->pcl_xrs_bal[i];
  g->gp_wacio_wt = a->pcl_xs_bal;
  if (a->pcl_xs_bal > 0.0) g->gp_wacio_coupon = a->pcl_xs_gross / a->pcl_xs_bal;
  if (g->gp_kind == CMO_GROUP_XRS_WACIO) wacio_of_component(deal, g);
  const uint8_t kind = deal->coll.mbs_pool_mode;
  if (g->gp_no == 0 && kind >= kFirstAgencyPoolDeal && kind <= kLastAgencyPoolDeal)
    agency_pool_speeds(deal, rep);
  strip_pool_fields(deal, g, rep);
}

void cm_make_wavg_pips(cmop deal, const int32_t *groupno, pool *const *vpools) {
  in_progress mark(deal);
  const std::vector<group *> groups = groups_to_build(deal, groupno);
  group_accs accs(deal, deal->top_groupno + 1);
  for (group *g : groups) accs.v[static_cast<size_t>(g->gp_no)] = new_group_acc(deal, g);
  each_pool(deal, vpools, [&](pool *p) {
    for (group *g : groups)
      if (pclp a = accs.v[static_cast<size_t>(g->gp_no)];
          a && !cm_group_is_synthetic(g) && cm_need_to_accum_pool_in_group(deal, p, g->gp_no))
        accum_pool_in_group(deal, p, g, a);
  });
  if (!groupno) deal->clus.cmo_wavg_pip = nullptr;
  for (group *g : groups)
    if (!keeps_old_pool(deal, g)) cm_free_pip(deal, g->gp_wavg_pip);
  for (group *g : groups)
    if (!g->gp_wavg_pip) cm_create_wavg_from_vtot_pclp(deal, g, accs.v.data());
  for (group *g : groups)
    if (pclp a = accs.v[static_cast<size_t>(g->gp_no)]) hand_over_cluster_marks(deal, a, g);
  if (!groupno) set_deal_pool(deal);
}
