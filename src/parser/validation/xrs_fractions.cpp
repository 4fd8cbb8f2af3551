// The pool's XRS band fractions and their default set-up after parsing (see
// parser/validation/xrs_fractions.h).
#include "parser/validation/xrs_fractions.h"

#include <algorithm>
#include <cmath>

#include "deal/errors/graded_errors.h"
#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "deal/items/lookups.h"
#include "deal/items/pool_side_records.h"
#include "deal/items/pools.h"
#include "deal/record/deal_alloc.h"
#include "parser/front/expr_eval.h"
#include "util/error_record.h"
#include "util/lists.h"

const char CMO_MSG_XRS_POOL_RATE_BELOW[] =
    "pool#(%.100s): netrate (%.5f) lower than the lowest XRS rate (%.5f)";
const char CMO_MSG_XRSFRAC_SUM[] = "For loan %.100s, sum of XRSFRAC (%.8f) not equal to 1.0";
const char CMO_MSG_XRSFRAC_WAVG[] =
    "For loan %.100s, wavg of XRS component netrate (%.4f) greater than loan netrate (%.4f)";
const char CMO_MSG_XRS_TOO_MANY_GROUPS[] =
    "CMO_CALC_PIP_XRS_FRACS: pool %.100s would reach more than %d groups";

namespace {

constexpr double kUnset = -1e20;
constexpr double kNoStrip = 1e-12;    // a coupon strip this small strips nothing
constexpr double kSumTolerance = 1e-6; // XRSFRAC formulas must sum to 1 within this
constexpr double kWavgTolerance = 0.0001;
constexpr double kNoLowest = 99999.0;
// Bit value of alto_ignore_descriptive_info that leaves out the band groups the deal text
// never names.
constexpr int32_t kUnreferencedBandGroupsBit = 16;
constexpr int8_t kFormulasNoCheck = 2;

const xrs_band *band_of(const group *g, int32_t i) { return g->gp_vxrs ? g->gp_vxrs[i] : nullptr; }

// Standard mode: the pool's net rate r between the band rates below and above it, split so
// that the weighted band rate is r; at or above the top rate the top band takes it all.
void interpolate(cmop deal, const group *g, const pool *pip, double r, double *f) {
  int32_t d = -1, u = -1;
  double lowest = kNoLowest;
  for (int32_t i = 0; i < cm_group_nbands(g); ++i) {
    const xrs_band *b = band_of(g, i);
    if (!b) continue;
    lowest = std::min(lowest, b->xrs_rate);
    if (b->xrs_rate > r) {
      u = i;
      break;
    }
    d = i;
  }
  if (d < 0 && u < 0) return;
  if (d < 0) {
    // Below the lowest band: only a pool without face balance is accepted, and it belongs
    // wholly to that band, as the standard fraction of a single band gives it.
    if (pip->pi_origbal != 0.0) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_XRS_POOL_RATE_BELOW, pip->pi_pnum, r, lowest);
      return;
    }
    d = u;
    u = -1;
  }
  if (!(pip->pi_pct > 0.0)) return;
  if (u < 0) {
    f[d] = 1.0;
    return;
  }
  const double rd = g->gp_vxrs[d]->xrs_rate, ru = g->gp_vxrs[u]->xrs_rate;
  f[d] = (r - ru) / (rd - ru);
  f[u] = (r - rd) / (ru - rd);
}

// Formula mode: each band's XRSFRAC formula for the pool; unless NO_CHECK, a pool with face
// balance has its formulas checked to sum to 1 at a weighted band rate not above its own.
void evaluate_formulas(cmop deal, const group *g, pool *pip, double r, double *f) {
  double sum = 0.0, weighted = 0.0;
  for (int32_t i = 0; i < cm_group_nbands(g); ++i) {
    const xrs_band *b = band_of(g, i);
    if (!b || !b->xrs_frac_expr) continue;
    f[i] = cm_eval_pool_expr_collatper(deal, pip, nullptr, b->xrs_frac_expr, -1);
    sum += f[i];
    weighted += f[i] * b->xrs_rate;
  }
  if (g->gp_xrsfrac_mode == kFormulasNoCheck || !(pip->pi_origbal > 0.0)) return;
  if (std::fabs(sum - 1.0) > kSumTolerance)
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_XRSFRAC_SUM, pip->pi_pnum, sum);
  if (sum > 0.0 && weighted / sum - r > kWavgTolerance)
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_XRSFRAC_WAVG, pip->pi_pnum, weighted / sum, r);
}

// The pool's fraction in the band of a band pseudo group (its first band record); 0 when the
// record names no band of the fraction vector.
double band_group_fraction(const group *x, const double *f) {
  const xrs_band *b = cm_group_nbands(x) > 0 ? band_of(x, 0) : nullptr;
  const int32_t j = b ? b->xrs_bandno - 1 : -1;
  return j >= 0 && j < CMO_PI_XRS_SLOTS ? f[j] : 0.0;
}

// Band pseudo groups whose first subgroup holds the pool join the list when the pool has a
// fraction in their band and leave it when it has none. Unless the deal is set to leave them
// out, band groups the deal text never names count too.
void update_group_list(cmop deal, pool *pip, const double *f, int32_t *ngroups, group **groups) {
  const int32_t ignore = deal->alteropt ? deal->alteropt->alto_ignore_descriptive_info : 0;
  void **list = reinterpret_cast<void **>(groups);
  for (int32_t no = 0; no <= deal->top_groupno; ++no) {
    group *x = cm_group_at(deal, no);
    if (!x || x->gp_kind != CMO_GROUP_XRS || x->gp_nsubgroups < 1 || !x->gp_vsubgroups) continue;
    if (!(x->gp_referenced & 1) && (ignore & kUnreferencedBandGroupsBit)) continue;
    if (!cm_pool_is_in_group_collatper(deal, pip, x->gp_vsubgroups[0], -1)) continue;
    if (band_group_fraction(x, f) == 0.0) {
      orvexsys_remove_pointer_from_vector(list, ngroups, x);
    } else if (orvexsys_add_pointer_to_vector(list, ngroups, CMO_GROUP_LIMIT, x) < 0) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_XRS_TOO_MANY_GROUPS, pip->pi_pnum, CMO_GROUP_LIMIT);
      return;
    }
  }
}

} // namespace

double cmo_calc_pip_xrs_fracs(cmop deal, pool *pip, double **fractions, double rate, int32_t *ngroups,
                              group **groups) {
  const group *g = cm_resolve_groupno(deal, pip->pi_groupno);
  if (!g || g->gp_kind != CMO_GROUP_ORDINARY || cm_group_nbands(g) < 1) return 0.0;
  if (!*fractions) *fractions = cmo_alloc_vector<double>(deal, CMO_PI_XRS_SLOTS);
  double *f = *fractions;
  if (!f) return 0.0;
  std::fill(f, f + cm_group_nbands(g), 0.0);
  double r = rate - g->gp_xrs_coll_strip;
  if (std::fabs(r) < kNoStrip) r = 0.0;
  if (g->gp_xrsfrac_mode != 0) {
    evaluate_formulas(deal, g, pip, r, f);
    return r;
  }
  interpolate(deal, g, pip, r, f);
  if (groups && ngroups) update_group_list(deal, pip, f, ngroups, groups);
  return r;
}

double cm_xrs_premod_rate(cmop deal, pool *pip, double rate, bool *found) {
  const pool *before = cm_get_unmodified_pip(deal, pip, 0);
  const bool has = before && before->pi_wac != kUnset;
  if (found) *found = has;
  if (!has) return rate;
  rate = before->pi_wac;
  if (before->pi_servfee == 0.0 || before->pi_servfee == kUnset) rate -= pip->pi_servfee;
  return rate;
}

double cmo_calc_default_pip_xrs_fracs(cmop deal, pool *pip, double rate, int32_t *ngroups,
                                      group **groups) {
  if (!deal->pseudo.cmo_use_modified_netrate_for_xrs) rate = cm_xrs_premod_rate(deal, pip, rate, nullptr);
  return cmo_calc_pip_xrs_fracs(deal, pip, &pip->pi_xrs_frac, rate, ngroups, groups);
}

bool cm_deal_has_xrs_strips(const cmo *deal) {
  for (int32_t g = 0; g <= deal->top_groupno; ++g)
    if (deal->v_groups[g] && deal->v_groups[g]->gp_nxrs > 0) return true;
  return false;
}

void cm_calc_all_xrs_fracs(cmop deal) {
  for (pool *pip = deal->run.pools; pip; pip = pip->pi_next)
    if (!pip->pi_xrs_frac) cmo_calc_default_pip_xrs_fracs(deal, pip, pip->pi_wac, nullptr, nullptr);
}
