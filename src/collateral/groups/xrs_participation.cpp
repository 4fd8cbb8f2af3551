// Rate-band and WAC IO participation of a pool period (see collateral/groups/xrs_participation.h).
#include "collateral/groups/xrs_participation.h"

#include <cmath>
#include <utility>

#include "api/ocmo_cfassum.h"
#include "collateral/groups/pool_post_state.h"
#include "collateral/groups/pool_posting.h"
#include "deal/items/group_record.h"
#include "deal/items/pool_side_records.h"
#include "deal/items/pools.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/groups.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/runstate/prepay_curves.h"
#include "parser/validation/xrs_fractions.h"

namespace {

constexpr double kMinCoupon = 0.0005;   // below it a coupon divides nothing
constexpr double kMinFraction = 0.0005; // below it a band takes no remainder
constexpr double kWhole = 1e-8;         // a taken fraction this close to 1 is all of it
constexpr double kMinRate = 1e-12;

const xrs_band *first_band(const group *g) {
  return cm_group_nbands(g) > 0 && g->gp_vxrs ? g->gp_vxrs[0] : nullptr;
}

// The rate a WAC IO or rate-band entry measures the strip against.
double entry_rate(const cmo_pool_post &st) {
  return st.deal->pseudo.cmo_use_unmodified_netrate_for_xrs_wac_io ? st.xrs_premod_coupon : st.coupon;
}

// The target list after the fraction calculation changed its copy `groups` (n entries): the
// calculation only drops entries (keeping the order of the rest) and appends band groups, so
// the kept entries keep their membership codes and the appended ones are members of this period.
void merge_targets(cmo_pool_post &st, group *const *groups, int32_t n) {
  const int32_t before = st.ntargets;
  int32_t kept = 0, j = 0, i = 0;
  for (; i < n; ++i) {
    while (j < before && st.targets[j].g != groups[i]) ++j; // entries dropped
    if (j == before) break;                                 // the appended groups start here
    st.targets[kept++] = st.targets[j++];
  }
  st.ntargets = kept;
  for (; i < n; ++i)
    if (!cm_post_add_target(st, groups[i], 1)) return;
}

// Releases a recomputed fraction vector unless the call takes it over, so that an error that
// leaves the calculation does not lose it.
struct fraction_vector {
  cmop deal;
  double *v = nullptr;
  ~fraction_vector() { cmo_release(deal, v); }
  double *take() { return std::exchange(v, nullptr); }
};

// Fractions recomputed for the period's coupon. The calculation may reach band groups the list
// does not hold yet, and may find that the pool has no share in one it holds.
void recompute_fractions(cmo_pool_post &st) {
  group *groups[CMO_GROUP_LIMIT];
  for (int32_t i = 0; i < st.ntargets; ++i) groups[i] = st.targets[i].g;
  int32_t n = st.ntargets;
  fraction_vector fresh{st.deal};
  cmo_calc_pip_xrs_fracs(st.deal, st.pip, &fresh.v, st.coupon, &n, groups);
  if (!fresh.v) return;
  merge_targets(st, groups, n);
  st.xrs_frac = fresh.take();
}

// The sequential bands' factor: each band takes the interest up to its strip on its fraction
// until the pool's coupon is used up; the band that meets the end takes what is left.
double sequential_factor(cmo_pool_post &st, double strip, double x) {
  double &c = st.xrs_taken;
  if (c >= 1.0) return 0.0;
  if (st.coupon * (1.0 - c) > strip * x) {
    const double f = st.coupon > 0.0 ? strip / st.coupon : 1.0;
    c += f * x;
    if (std::fabs(c - 1.0) <= kWhole) c = 1.0;
    return f;
  }
  if (x < kMinFraction) return 0.0;
  const double f = (1.0 - c) / x;
  c = 1.0;
  return f;
}

double band_factor(cmo_pool_post &st, double strip, double x) {
  if (st.plain_fracs) return st.coupon >= kMinCoupon ? strip / st.coupon : 1.0;
  if (st.deal->pseudo.cmo_xrs_interest_sequential) return sequential_factor(st, strip, x);
  const double r = entry_rate(st);
  if (strip == st.strip && (r > strip || x == 1.0))
    return r > strip && std::fabs(r) >= kMinRate ? strip / r : 1.0;
  return st.xrs_premod_coupon > 0.0 ? strip / st.xrs_premod_coupon : 1.0;
}

} // namespace

void cm_post_xrs_fractions(cmo_pool_post &st) {
  cmop deal = st.deal;
  pool *pip = st.pip;
  st.xrs_frac = pip->pi_xrs_frac;
  st.plain_fracs = true;
  st.xrs_premod_coupon = st.premod_rate;
  if (!pip->pi_xrs_frac) return;
  // A recomputed vector still in the block was left by a call that an error stopped before its
  // period end.
  if (st.block->mb_xrs_frac != pip->pi_xrs_frac) cmo_release(deal, st.block->mb_xrs_frac);
  const cfassum *cfa = cm_active_cfassump(deal);
  const int32_t nmods = cfa ? cfa->cfa_ratemod.cfaratemod_nrate : 0;
  const int32_t nreduce = cfa ? cfa->cfa_int_reduce_nrate : 0;
  const bool modified_counts = deal->pseudo.cmo_use_modified_netrate_for_xrs != 0;
  bool has_copy = false;
  st.xrs_premod_coupon = cm_xrs_premod_rate(deal, pip, pip->pi_wac, &has_copy);
  if (nmods == 0) {
    if (!modified_counts && (has_copy || nreduce > 0)) st.plain_fracs = false;
  } else if (!modified_counts) {
    st.plain_fracs = false;
  } else if (st.coupon != pip->pi_wac) {
    recompute_fractions(st);
  }
  st.block->mb_xrs_frac = st.xrs_frac;
}

bool cm_post_wacio_entry(cmo_pool_post &st, cmo_post_target &t, double &w) {
  const double r = entry_rate(st);
  if (st.pass & CMO_POST_STATUS_BLOCK) return false;
  const xrs_band *band = first_band(t.g);
  st.strip = band ? band->xrs_rate : 0.0;
  w = 0.0;
  t.factor = t.io_ratio = 0.0;
  if (r > st.strip && st.strip > 0.0) {
    t.factor = (r - st.strip) / r;
    t.io_ratio = (r - st.strip) / st.strip;
  }
  return true;
}

bool cm_post_band_entry(cmo_pool_post &st, cmo_post_target &t, double &w) {
  if (st.pass & CMO_POST_STATUS_BLOCK) return false;
  const xrs_band *band = first_band(t.g);
  const double strip = band ? band->xrs_rate : 0.0;
  const int32_t j = band ? band->xrs_bandno : 0;
  const double *frac = st.xrs_frac ? st.xrs_frac : st.pip->pi_xrs_frac;
  const double x = frac && j >= 1 && j <= CMO_PI_XRS_SLOTS ? frac[j - 1] : 0.0;
  w = st.base_weight * x;
  t.factor = t.slot_factor = band_factor(st, strip, x);
  return true;
}
