// The start remaining terms and the collateral summary flags (see
// collateral/clustering/start_remterms.h).
#include "collateral/clustering/start_remterms.h"

#include <algorithm>

#include "clock/child_clock.h"
#include "collateral/clustering/pool_liveness.h"
#include "collateral/run/bond_value_factors.h"
#include "collateral/conversion/pool_to_block.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/pool_record.h"
#include "deal/runstate/collat_run_fields.h"

// Walks a deal's pool list once to refill its cluster fields: the pool counts, the list of pools
// on child deals, and the term and balloon maxima. Every pool is counted; an active one then
// raises the maxima, gets its bond-value factors and, unless only the top level is wanted, takes
// over its child's horizons. Mode settings come from the topmost deal's handle, while results go
// to the deal itself. A child's run and cluster fields are read here, so they have to be filled
// before its parent is scanned.
const char CM_MSG_BAD_COLL_HAS_ARM[] = "Internal error - bad cmo_coll_has_arm flag !";
const char CM_MSG_BAD_COLL_HAS_PISERV[] = "Internal error - bad cmo_coll_has_piserv_info flag !";
const char CM_MSG_BAD_COLL_HAS_CMO[] = "Internal error - bad cmo_coll_has_cmo flag !";
const char CM_MSG_BAD_HAS_COMPONENT_LOAN[] =
    "Internal error -  bad cmo_deal_has_component_loan flag !";

namespace {

constexpr int32_t kLastPeriod = 1200;

const OCMO *top_handle(const cmo *deal) {
  const cmo *top = deal->matriarch ? deal->matriarch : deal;
  return top->ocmop;
}

bool uses_bv_collateral(const cmo *deal) {
  const OCMO *h = top_handle(deal);
  return h && h->ocmo_bv_coll_mode != 0;
}

// Moves the pool's terms and ages by `n` months (positive: back towards the deal's first period).
void shift_pool(pool *p, int32_t n) {
  p->pi_remterm += n;
  p->pi_remterm2 += n;
  p->pi_wala -= n;
}

// The bond-value factors: 1.0 unless the deal runs on bond-value collateral; then computed once
// for each pool at the deal's first period.
void bond_value_factors(cmop deal, pool *p) {
  if (!uses_bv_collateral(deal) || p->pi_cmop) {
    p->pi_bv_factor1 = p->pi_bv_factor = 1.0;
    return;
  }
  // A positive factor marks a pool already computed, so a repeated clustering leaves it alone.
  if (p->pi_bv_factor > 0.0 || p->pi_bondp) return;
  cm_pi_to_mbs(deal, p, deal->pool_mbp);
  const int32_t back = std::max(deal->clock.startper, 1) - 1;
  // With start period 7, `back` is 6: a remaining term of 300 and age of 10 become 306 and 4 for
  // the calculation. The second shift must use the same count, or the pool's terms stay displaced.
  shift_pool(p, back);
  cmo_calc_bv_factors(deal, p, 0);
  shift_pool(p, -back);
}

void raise_terms(cmop deal, const pool *p) {
  const int32_t cap = cm_start_term_cap(deal);
  cmo_cluster_fields &c = deal->clus;
  c.start_max_remterm = std::max(c.start_max_remterm, std::min(p->pi_remterm, cap));
  c.start_max_remterm2 = std::max(c.start_max_remterm2, std::min(p->pi_remterm2, cap));
  // Pools on child deals stop here, because their balloon horizon comes from the child in
  // raise_child_horizons.
  if (p->pi_cmop || p->pi_balloon <= 0) return;
  c.start_max_balloon = std::max(c.start_max_balloon, p->pi_balloon);
  // Balloon month 84 at age 24 leaves 60 months; at age 90 the difference is -6 and is held at 1.
  const int32_t to_balloon = std::max(1, p->pi_balloon - p->pi_wala);
  c.start_max_mos_to_balloon = std::max(c.start_max_mos_to_balloon, to_balloon);
}

// A pool on a loaded child deal runs as far as the child's collateral, shifted by the periods
// the child's update runs ahead: the child's run horizons (its longest remaining-term and
// life-term periods) and its own terms; the child's balloon horizons likewise.
void raise_child_horizons(cmop deal, pool *p) {
  cmop child = p->pi_cmop;
  const int32_t n = cm_child_cdu_advanced_npers(deal, child);
  const cmo_collat_run &run = cm_collat_run(child);
  cmo_cluster_fields &c = deal->clus;
  int32_t horizon =
      std::max({p->pi_remterm2, run.init_max_remterm_per, run.init_max_lifeterm_per}) + n;
  if (child->clus.start_max_balloon > 0) {
    c.start_max_balloon = std::max(c.start_max_balloon, child->clus.start_max_balloon + n);
    c.start_max_mos_to_balloon =
        std::max(c.start_max_mos_to_balloon, child->clus.start_max_mos_to_balloon + n);
  }
  // With n = 2, own terms 340 and 350 and child horizons 355 and 358, the result is 360. The cap
  // comes after the shift, so a child running ahead cannot push the horizon past the last period.
  horizon = std::min(std::max(horizon, p->pi_remterm + n), cm_start_term_cap(deal));
  c.start_max_remterm = std::max(c.start_max_remterm, horizon);
  c.start_max_remterm2 = std::max(c.start_max_remterm2, horizon);
}

bool is_active(const pool *p) {
  return p->pi_factor > 0.0 || !cm_pool_zero_balance(p) || cm_pool_is_live(p) || p->pi_cmop;
}

void note_child_pool(cmop deal, pool *p) {
  std::vector<pool *> &v = deal->clus.v_picmop;
  // Entries are distinct by pool, not by child, so two pools on one child are both listed.
  if (std::find(v.begin(), v.end(), p) == v.end()) v.push_back(p);
}

} // namespace

int32_t cm_start_term_cap(const cmo *deal) {
  return kLastPeriod + 1 - std::max(deal->clock.startper, 1);
}

void cm_check_cmo_coll_flags(cmop deal, const pool *pip) {
  struct Check {
    bool feature;
    uint8_t &flag;
    const char *msg;
  } checks[] = {
      {pip->pi_armp != nullptr, deal->coll.cmo_coll_has_arm, CM_MSG_BAD_COLL_HAS_ARM},
      {pip->pi_cmpiservp != nullptr, deal->coll.cmo_coll_has_piserv_info,
       CM_MSG_BAD_COLL_HAS_PISERV},
      {pip->pi_cmop != nullptr, deal->run.cmo_coll_has_cmo, CM_MSG_BAD_COLL_HAS_CMO},
      {pip->pi_component != 0, deal->coll.has_component_loans, CM_MSG_BAD_HAS_COMPONENT_LOAN},
  };
  for (Check &c : checks) {
    // The flag is a reference into the deal, so setting it below also silences the warning for
    // later pools with the same feature.
    if (!c.feature || c.flag) continue;
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, "%s", c.msg);
    c.flag = 1;
  }
}

void cm_setup_start_collat_remterms(cmop deal) {
  cmo_cluster_fields &c = deal->clus;
  c.v_picmop.clear();
  c.start_max_remterm = c.start_max_remterm2 = 0;
  c.n_pools = 0;
  c.last_pool = nullptr;
  // The old live count has to be saved before the next line clears it.
  c.prev_n_live_pools = deal->coll.mbs_pool_mode ? 1 : c.n_live_pools;
  c.n_live_pools = 0;
  if (c.change_tracking) c.change_mark = 1;
  const bool check_flags = !uses_bv_collateral(deal);
  const OCMO *h = top_handle(deal);
  const bool toplevel_only = h && h->ocmo_cluster_toplevel_only;
  bool all_child = true;
  for (pool *p = deal->run.pools; p; p = p->pi_next) {
    if (p->pi_cmop)
      note_child_pool(deal, p);
    else if (p->pi_category != CMO_POOL_CAT_CASH)
      all_child = false;
    ++c.n_pools;
    c.last_pool = p;
    // An inactive pool has by now been counted, listed if it is on a child, and weighed for
    // `all_child`; it adds nothing to the maxima.
    if (!is_active(p)) continue;
    ++c.n_live_pools;
    raise_terms(deal, p);
    bond_value_factors(deal, p);
    if (p->pi_cmop && !toplevel_only) raise_child_horizons(deal, p);
    if (check_flags) cm_check_cmo_coll_flags(deal, p);
  }
  // `all_child` starts true, so the count keeps an empty list from setting the mark. Cash pools do
  // not prevent it: two child pools and one cash pool still set it.
  if (c.n_pools > 0 && all_child) c.all_collat_on_children = 1;
}
