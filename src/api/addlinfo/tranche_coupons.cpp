// The tranche coupon requests (see api/addlinfo/tranche_coupons.h).
#include "api/addlinfo/tranche_coupons.h"

#include <algorithm>

#include "api/addlinfo/addl_info_results.h"
#include "api/addlinfo/coupon_index_used.h"
#include "api/addlinfo/current_coupon.h"
#include "api/addlinfo/tranche_input.h"
#include "api/ocmo_dates.h"
#include "api/support/optimal_coupon.h"
#include "clock/tranche_coupon.h"
#include "deal/items/block_records.h"
#include "deal/items/classes.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/pools.h"
#include "deal/items/record_vectors.h"
#include "deal/items/tranche_notional_types.h"
#include "deal/runstate/groups.h"
#include "parser/tranches/xrs_groups.h"

namespace {

constexpr int32_t kStatisticsComputed = 5; // ocmo_run_stage once ocmo_stats has run

// The messages of OCMOADDLINFO_CALCULATED_COUPON, in the order its checks are made.
const char kOverrideNeedsVectors[] =
    "OCMOADDLINFO_CALCULATED_COUPON: If passing OCMO_TRANCHE_OVERRIDE as the tranche number, you "
    "must have non-null ocmop->ocmot_vinterest and ocmop->ocmot_vbalance ";
const char kNeedsStats[] =
    "OCMOADDLINFO_CALCULATED_COUPON: Cannot calculate coupon without calling ocmo_stats().";
const char kNegativePeriod[] = "OCMOADDLINFO_CALCULATED_COUPON: The period passed in "
                               "addl_infop->inpval_int should be > 0 ";
const char kPeriodBeyondMaturity[] = "OCMOADDLINFO_CALCULATED_COUPON: The period passed in "
                                     "addl_infop->inpval_int is greater than ocmot_matures.";
const char kOtherStatsTranche[] =
    "OCMOADDLINFO_CALCULATED_COUPON: ocmo_stats() has not been run on the same trancheno that "
    "was passed to the ocmo_addl_info().";
const char kNoDistribution[] =
    "OCMOADDLINFO_CALCULATED_COUPON: Cannot call OCMOADDLINFO_INPVAL_CALCULATED_COUPON_CDU "
    "option for a cdu without a tranchedist section.";

bool update_distribution(int32_t period) {
  return period == CM_ADDLINFO_CALC_COUPON_CDU || period == CM_ADDLINFO_CALC_COUPON_CDU_NOTIONAL;
}

// A projection period needs the statistics of this very tranche, and a period within them
// (period 0 passes).
const char *period_fault(const OCMO &h, int32_t no, int32_t period) {
  if (h.ocmo_run_stage < kStatisticsComputed) return kNeedsStats;
  if (period < 0) return kNegativePeriod;
  if (period > h.ocmot_matures) return kPeriodBeyondMaturity;
  if (no != h.ocmot_trancheno) return kOtherStatsTranche;
  return nullptr;
}

int calculated_coupon(OCMO *ocmop, cmop deal, OCMO_ADDL_INFO *info, int32_t no) {
  const int32_t period = info->inpval_int;
  trp t = nullptr;
  if (no == OCMO_TRANCHE_OVERRIDE) {
    // The caller's own interest and balance vectors stand for the tranche.
    if (!ocmop->ocmot_vinterest || !ocmop->ocmot_vbalance)
      return cm_addlinfo_fail_text(deal, info, kOverrideNeedsVectors);
  } else if (!(t = cm_addlinfo_tranche(deal, info, no))) {
    return 1;
  }
  if (!update_distribution(period)) {
    if (const char *fault = period_fault(*ocmop, no, period))
      return cm_addlinfo_fail_text(deal, info, fault);
  } else if (t) {
    if (!cm_addlinfo_cdu_dist_mark(deal, *t)) return cm_addlinfo_fail_text(deal, info, kNoDistribution);
    if (period == CM_ADDLINFO_CALC_COUPON_CDU_NOTIONAL &&
        t->t_notional_type == CMO_TR_NOTIONAL_PART) {
      info->retval_dbl = cm_calc_tranche_coupon(deal, t, CMO_TRCPN_NOTIONAL_CDU, 0);
      return 0;
    }
  }
  // Every other coupon is the optimal coupon; the update-distribution option asks for the
  // current period.
  const int32_t p = update_distribution(period) ? CMO_OPTIMAL_COUPON_CURPER : period;
  info->retval_dbl = cmo_calc_optimal_coupon(deal, ocmop, no, p);
  return 0;
}

// The coupon computed now; a coupon of 0 is left unset.
int coupon_now(cmop deal, OCMO_ADDL_INFO *info, int32_t no) {
  const trp t = cm_addlinfo_tranche(deal, info, no);
  if (!t) return 1;
  const double coupon = cm_calc_tranche_coupon(deal, t, CMO_TRCPN_NOW, 2);
  if (coupon != 0.0) info->retval_dbl = coupon;
  return 0;
}

// The WAC_IO mark that code 83 weighs by: the tranche's own; for a class pseudo tranche also
// that of the tranche owning its class's one member block.
bool wac_io_mark(cmop deal, const tranche &t) {
  if (t.t_wac_io) return true;
  if (t.t_kind != CMO_TK_CLASS || !t.t_blocks) return false;
  const blkp first = cmo_link_blockp(deal, t.t_blocks);
  const classp c = first ? first->blk_classp : nullptr;
  if (!c || c->class_nblocks != 1 || !c->class_vblocks || !c->class_vblocks[0]) return false;
  const trp owner = trp_from_blockno(deal, c->class_vblocks[0]->blk_no);
  return owner && owner->t_wac_io;
}

double group_coupon(const group &g) { return g.gp_wavg_coupon + g.gp_wavg_servfee; }

// The index of band number `n` among the group's band coupons: the PO strip (-1) at 0, the
// plain strip (0) at 1, the IO strip (-2) at 2, band n at n - 1.
int32_t band_index(int32_t n) { return n == -2 ? 2 : n == -1 ? 0 : n == 0 ? 1 : n - 1; }

// The coupon of a block in its group bands: with one band its coupon; with several each band's
// coupon weighted by what is left of the band's collateral after the blocks linked to it alone
// (never below 0). A weighted-average pool without an original balance is not told apart by
// its pool kind yet.
bool band_coupon(cmop deal, OCMO_ADDL_INFO *info, const block &b, double *rate) {
  double num = 0.0, den = 0.0, last = 0.0;
  for (int32_t k = 0; k < b.blk_nxrs_bands; ++k) {
    const xrs_band *band = b.blk_xrs_bands[k];
    const group *h = cm_resolve_groupno(deal, band->xrs_groupno);
    if (!h) return false;
    const int32_t j = band->xrs_bandno - 1;
    last = j >= 0 && j < CMO_GP_MAX_XRS ? h->gp_xrs_coupon[j] : 0.0;
    double d = 1.0;
    if (b.blk_nxrs_bands > 1) {
      const pool *p = h->gp_wavg_pip;
      if (!p || p->pi_origbal == 0.0) {
        cm_addlinfo_not_supported(deal, info, "Group coupon",
                                  "of a band whose pool has no original balance");
        return false;
      }
      const bool has_frac = p->pi_xrs_frac && j >= 0 && j < CMO_PI_XRS_SLOTS;
      const double frac = has_frac ? p->pi_xrs_frac[j] : 0.0;
      const double y = frac * p->pi_factor * p->pi_origbal * p->pi_pct * 0.01;
      d = std::max(0.0, y - cm_xrsbal_from_blks(deal, band));
    }
    num += last * d;
    den += d;
  }
  *rate = den > 0.0 ? num / den : last;
  return true;
}

// The weight and rate of one link for code 83; `skip` for a link that adds nothing.
struct link_rate {
  double weight = 0.0, rate = 0.0;
  bool skip = false;
};

// False when the request failed.
bool rate_of_link(cmop deal, OCMO_ADDL_INFO *info, const tranche &t, bool wac_io, const block &b,
                  const group &g, link_rate *out) {
  out->weight = b.blk_factor_basis * b.blk_cdi_factor;
  if (!(deal->grp.cmo_xrs_flags & CMO_XRS_HAS_BANDS)) {
    out->rate = group_coupon(g);
  } else if ((t.t_kind == CMO_TK_XRS_GROUP && g.gp_kind == CMO_GROUP_XRS_WACIO) ||
             (b.blk_xrs_strip == 0 && (wac_io || b.blk_wac_io))) {
    out->weight = g.gp_wacio_wt;
    out->rate = g.gp_wacio_coupon;
  } else if (b.blk_nxrs_bands == 0) {
    const int32_t k = band_index(b.blk_xrs_strip);
    if (g.gp_kind != CMO_GROUP_ORDINARY || cm_group_nbands(&g) == 0) out->rate = group_coupon(g);
    else if (k < 0 || k >= cm_group_nbands(&g)) out->skip = true;
    else out->rate = g.gp_xrs_coupon[k];
  } else if (!band_coupon(deal, info, b, &out->rate)) {
    return false;
  }
  return true;
}

// Code 83: the collateral coupon behind the tranche's blocks, each weighted by its factor
// basis times its original factor; with no weight, the coupon of the blocks' common group
// (group 0 when they lie in different groups).
int group_wavg_coupon(cmop deal, OCMO_ADDL_INFO *info, int32_t no) {
  const trp t = cm_addlinfo_tranche(deal, info, no);
  if (!t) return 1;
  const bool wac_io = wac_io_mark(deal, *t);
  double sum_w = 0.0, sum_wr = 0.0;
  int32_t common = -1;
  for (trblk *l = t->t_blocks; l; l = l->next) {
    const blkp b = cmo_link_blockp(deal, l);
    if (!b) return 1;
    const group *g = cm_resolve_groupno(deal, b->blk_groupno);
    if (!g) return 1;
    common = common == -1 ? b->blk_groupno : common == b->blk_groupno ? common : 0;
    link_rate r;
    if (!rate_of_link(deal, info, *t, wac_io, *b, *g, &r)) return 1;
    if (r.skip) continue;
    sum_wr += r.weight * r.rate;
    sum_w += r.weight;
  }
  if (sum_w > 0.0) {
    info->retval_dbl = sum_wr / sum_w;
    return 0;
  }
  const group *g = cm_resolve_groupno(deal, common < 0 ? 0 : common);
  if (!g) return 1;
  info->retval_dbl = group_coupon(*g);
  return 0;
}

} // namespace

int cm_addlinfo_tranche_coupons(OCMO *ocmop, cmop deal, OCMO_ADDL_INFO *info, int32_t type,
                                int32_t no) {
  switch (type) {
  case OCMOADDLINFO_CALCULATED_COUPON: return calculated_coupon(ocmop, deal, info, no);
  case OCMOADDLINFO_TR_COUPON: return coupon_now(deal, info, no);
  case OCMOADDLINFO_TR_GROUP_WAVG_COUPON: return group_wavg_coupon(deal, info, no);
  case OCMOADDLINFO_TR_COUPON_INDEX_USED: return cm_addlinfo_coupon_index_used(deal, info, no);
  case OCMOADDLINFO_TR_CURRENT_COUPON: return cm_addlinfo_current_coupon(ocmop, deal, info, no);
  default:
    return cm_addlinfo_fail(deal, info, "OCMOADDLINFO type %d is not supported yet", type);
  }
}
