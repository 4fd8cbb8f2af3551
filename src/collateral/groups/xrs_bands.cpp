// XRS rate bands of a collateral group (see collateral/groups/xrs_bands.h).
#include "collateral/groups/xrs_bands.h"

#include <algorithm>
#include <cmath>

#include "collateral/groups/coll_queries.h"
#include "collateral/groups/group_cells.h"
#include "deal/errors/entity_errors.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/pool_weight.h"
#include "deal/items/pools.h"

const char CMO_MSG_XRS_BELOW_LOWEST[] = "%.1000snetrate lower than the lowest XRS rate";
const char CMO_MSG_XRS_POOL_BELOW_LOWEST[] = "%.1000spool#(%.100s): netrate lower than the lowest XRS rate";
const char CMO_MSG_XRS_FRAC_MISSING[] = "CM_GROUP_1PER_XRS_FRAC: pi_xrs_frac not allocated";
const char CMO_MSG_XRS_BAND_INDEX[] = "%s: group %d has no XRS band %d";

namespace {

constexpr double kNearRate = 1e-6;
// Group totals smaller than this in size count as zero when a band's fraction is asked for.
constexpr double kSmallItem = 5e-5;

const char *pool_name(const pool *pip) { return pip->pi_pnum_long ? pip->pi_pnum_long : pip->pi_pnum; }

void add(cmop deal, double *v, int32_t p, double x) { cm_group_cell_add(deal, v, p, x); }
double cell(cmop deal, const double *v, int32_t p) { return cm_group_cell(deal, v, p); }

// The band record at `index`, or the error naming the caller (NULL when it returns).
xrs_band *band_at(cmop deal, const char *who, group *g, int32_t index) {
  // The index starts at 0, unlike the band numbers used by cm_std_xrsfrac_calc.
  if (g && index >= 0 && index < cm_group_nbands(g) && g->gp_vxrs && g->gp_vxrs[index]) return g->gp_vxrs[index];
  cm_errdief(deal, 0, CMO_MSG_XRS_BAND_INDEX, who, g ? g->gp_no : -1, index);
  return nullptr;
}

// The band's vector of a principal item, or the item error (NULL when it returns).
double *band_vector(cmop deal, const group *g, xrs_band *b, int32_t code) {
  // Item codes double as indexes into xrs_v, so the range check must come before the lookup.
  if (code < 0 || code >= CMO_XRS_NVECTS) {
    cm_errdieno(deal, CMO_MSG_BAD_COLL_P_MISC, code);
    return nullptr;
  }
  if (!b->xrs_v[code]) cm_errdieno(deal, CMO_MSG_COLL_P_NO_VECT, g->gp_no);
  return b->xrs_v[code];
}

// The fractions a pool period is added with: the block's own, else the pool's.
const double *fractions_of(const pool *pip, const mb *block) {
  return block && block->mb_xrs_frac ? block->mb_xrs_frac : pip->pi_xrs_frac;
}

void add_scheduled_prepaid(cmop deal, double *const *v, const pool *pip, const mb *m, int32_t p, double f) {
  const double sched = cell(deal, m->mb_vschedprincipal, p);
  // Prepaid principal is what remains after scheduled and recovered principal: 100 in total with
  // 30 scheduled and 10 recovered leaves 60.
  const double prepaid = cell(deal, m->mb_vprincipal, p) - sched - cell(deal, m->mb_vrecovprincipal, p);
  // The balloon part of scheduled principal counts as prepaid in the bands.
  const double balloon = pip->pi_balloon > 0 ? cell(deal, m->mb_vballoon, p) : 0.0;
  // Moving the balloon from one item to the other keeps their sum: with a balloon of 20 the 30 and
  // 60 become 10 and 80.
  add(deal, v[CMO_COLL_P_SCHEDULED], p, f * (sched - balloon));
  add(deal, v[CMO_COLL_P_PREPAID], p, f * (prepaid + balloon));
}

} // namespace

// Splits a pool between the two bands whose rates enclose its own, so that the fractions sum to 1
// and the weighted band rates return the pool's rate. The rates must ascend. With rates 5 and 6, a
// pool at 5.25 puts 0.75 into band 1 and 0.25 into band 2.
double cm_std_xrsfrac_calc(cmop deal, int32_t band, double rate, int32_t n, const double *rates,
                           const pool *pip, const char *prefix) {
  int32_t lo = -1, up = -1;
  for (int32_t i = 0; i < n; ++i) {
    // The strict comparison makes a rate equal to a band's rate belong wholly to that band.
    if (rates[i] > rate) {
      up = i;
      break;
    }
    lo = i;
  }
  // Both stay unset just when there are no rates at all.
  if (up < 0 && lo < 0) return 0.0;
  double rlo = lo >= 0 ? rates[lo] : rate;
  if (lo < 0) {
    // Below the lowest rate: within 1e-6 it counts as that rate; a pool of original balance 0
    // puts its whole fraction into the lowest band; anything else is an error.
    if (rates[up] - rate >= kNearRate && !(pip && pip->pi_origbal == 0.0)) {
      if (pip)
        cm_errdief(deal, 0, CMO_MSG_XRS_POOL_BELOW_LOWEST, prefix, pool_name(pip));
      else
        cm_errdief(deal, 0, CMO_MSG_XRS_BELOW_LOWEST, prefix);
      return 0.0;
    }
    // Treating the lowest band as the lower neighbour with nothing above it makes the formula
    // below give it the whole fraction, 1.0.
    lo = up;
    up = -1;
  }
  // With no rate above, the highest band takes everything, however far the pool's rate exceeds it.
  if (band - 1 == lo) return up < 0 ? 1.0 : (rate - rates[up]) / (rlo - rates[up]);
  if (band - 1 == up) return (rate - rlo) / (rates[up] - rlo);
  return 0.0;
}

// Spreads one pool period over the bands of the pool's own group. Bands with no positive fraction
// are skipped.
void cm_group_1per_xrs_frac(cmop deal, pool *pip, mb *block, int32_t p) {
  group *g = cm_resolve_groupno(deal, pip->pi_groupno);
  if (!g) return;
  const double *fracs = fractions_of(pip, block);
  if (!fracs) {
    cm_graded_errdief(deal, 1, "%s", CMO_MSG_XRS_FRAC_MISSING);
    return;
  }
  for (int32_t i = 0; i < cm_group_nbands(g); ++i)
    if (fracs[i] > 0.0) cm_xrs_update(deal, g, i, pip, block, p);
}

void cm_xrs_update(cmop deal, group *g, int32_t index, const pool *pip, const mb *m, int32_t p) {
  xrs_band *b = band_at(deal, "CM_XRS_UPDATE", g, index);
  const double *fracs = fractions_of(pip, m);
  if (!b || !fracs) return;
  // The factor combines the pool's band fraction with its weight in the group, and scales each
  // amount added below.
  const double f = fracs[index] * cm_pool_base_weight(deal, pip);
  double *const *v = b->xrs_v;
  const double loss = cell(deal, m->mb_vlossprincipal, p);
  const double prevloss = deal->coll.has_forbearance ? cell(deal, m->mb_vrec_prevloss, p) : 0.0;
  double recovered = cell(deal, m->mb_vrecovprincipal, p);
  // Recovery of earlier losses is kept apart from this period's. With 50 recovered, 5 of it for
  // earlier losses, and a loss of 40, the band sees 45 recovered, 40 priority recovered and a net
  // loss of -5, before scaling.
  if (prevloss > 0.0) recovered -= prevloss;
  add_scheduled_prepaid(deal, v, pip, m, p, f);
  add(deal, v[CMO_COLL_P_RECOVERED], p, f * recovered);
  if (prevloss > 0.0) {
    add(deal, v[CMO_COLL_P_REC_PREVLOSS], p, f * prevloss);
    // The full principal is added to this item further down, so the two additions together leave
    // principal less the earlier-loss recovery.
    add(deal, v[CMO_COLL_P_PRINC_TOT], p, -f * prevloss);
  }
  add(deal, v[CMO_COLL_P_LIQUIDATED], p, f * loss);
  // Each band takes its share of the recovery, up to its share of the liquidated principal,
  // so that the bands together never hold more recovery than the pool had.
  add(deal, v[CMO_COLL_P_PRIORITY_RECOVERED], p, f * std::min(recovered, loss));
  // The opening balance is the closing balance of the period before; period 0 has none before it
  // and uses its own.
  add(deal, v[CMO_COLL_P_COLL_BAL], p, f * cell(deal, m->mb_vbalance, p > 0 ? p - 1 : 0));
  if (deal->pmt2pmt_mode && p > 0) add(deal, v[CMO_COLL_P_COLL_BAL], p + 1, f * cell(deal, m->mb_vbalance, p));
  add(deal, v[CMO_COLL_P_COLL_ENDBAL], p, f * cell(deal, m->mb_vbalance, p));
  add(deal, v[CMO_COLL_P_PRINC_TOT], p, f * cell(deal, m->mb_vprincipal, p));
  add(deal, v[CMO_COLL_P_NET_LOSS], p, f * (loss - recovered));
}

// Sets the band's cell for the current collateral period and passes the value on to the band's
// subgroup. The result is 1 on failure too, so it tells a caller nothing about success.
int cm_set_collat_xrs_val(cmop deal, int32_t code, group *g, int32_t index, double value) {
  xrs_band *b = band_at(deal, "CM_SET_COLLAT_XRS_VAL", g, index);
  double *v = b ? band_vector(deal, g, b, code) : nullptr;
  if (!v) return 1;
  // The cell is set by adding the difference: raising 30 to 50 adds 20.
  add(deal, v, deal->clock.collatper, value - cell(deal, v, deal->clock.collatper));
  cm_set_collat_xrs_group_val(deal, code, g, index, value);
  return 1;
}

int cm_set_collat_xrs_frac(cmop deal, int32_t code, group *g, int32_t index, double frac) {
  // The fraction is taken of the group's current total for the same item, so that total must be up
  // to date before the call.
  const double value = frac * cm_coll_p_misc_mb(deal, code, g->gp_no, 0, &g->run.gp_mb);
  return cm_set_collat_xrs_val(deal, code, g, index, value);
}

void cm_set_collat_xrs_group_val(cmop deal, int32_t code, group *g, int32_t index, double value) {
  if (cm_group_nbands(g) < 1) return;
  xrs_band *b = band_at(deal, "CM_SET_COLLAT_XRS_GROUP_VAL", g, index);
  // A band without a subgroup number keeps its value in the band alone.
  if (!b || b->xrs_subgroupno <= 0) return;
  group *sub = cm_resolve_groupno(deal, b->xrs_subgroupno);
  if (sub) cm_set_coll_p_misc_mb(deal, code, sub->gp_no, value, &sub->run.gp_mb);
}

double cm_collat_xrs_val(cmop deal, int32_t code, group *g, int32_t index) {
  xrs_band *b = band_at(deal, "CM_COLLAT_XRS_VAL", g, index);
  const double *v = b ? band_vector(deal, g, b, code) : nullptr;
  return cell(deal, v, deal->clock.collatper);
}

double cm_collat_xrs_frac(cmop deal, int32_t code, group *g, int32_t index) {
  const double total = cm_coll_p_misc_mb(deal, code, g->gp_no, 0, &g->run.gp_mb);
  // Avoids dividing by a total that is zero or just rounding residue. Otherwise a band holding 25
  // of 200 gives 0.125.
  if (std::fabs(total) < kSmallItem) return 0.0;
  return cm_collat_xrs_val(deal, code, g, index) / total;
}
