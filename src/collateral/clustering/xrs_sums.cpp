// The excess-servicing sums of a group (see collateral/clustering/xrs_sums.h).
#include "collateral/clustering/xrs_sums.h"

#include <cmath>

#include "deal/errors/graded_errors.h"
#include "deal/items/lookups.h"
#include "deal/runstate/groups.h"
#include "symbols/collateral/loan_rate.h"

// Adds one pool at a time to its group's running sums: first its balance split over the rate
// bands, then the part of its interest above a threshold. An unknown group, or a banded group's
// pool without fractions, ends the work before anything is added.
const char CM_MSG_XRS_FRAC_MISSING[] = "CM_ACCUM_XRS_WAC: pi_xrs_frac not allocated";

namespace {

constexpr int8_t kCategoryPseudo = 13;
constexpr double kNoExcess = 1e-12;

bool banded(const group *g) { return g->gp_kind == CMO_GROUP_ORDINARY && cm_group_nbands(g) > 0; }

// The band sums of a banded group; false when the pool has no strip fractions.
bool band_sums(cmop deal, const pool *pip, const group *g, double w, pcl *acc) {
  if (!pip->pi_xrs_frac) {
    if (pip->pi_category != kCategoryPseudo)
      cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, "%s", CM_MSG_XRS_FRAC_MISSING);
    return false;
  }
  const double gross = pip->pi_wac + pip->pi_servfee;
  for (int32_t i = 0; i < cm_group_nbands(g); ++i) {
    const double part = w * pip->pi_xrs_frac[i];
    acc->pcl_xrs_bal[i] += part;
    acc->pcl_xrs_gross[i] += part * gross;
  }
  return true;
}

} // namespace

bool cm_group_accums_xrs(const group *g) { return banded(g) || g->gp_xrs_io_rate > 0.0; }

void cm_accum_xrs_wac(cmop deal, pool *pip, int32_t groupno, pclp acc) {
  const group *g = cm_resolve_groupno(deal, groupno);
  if (!g) return;
  double w = cm_cluster_pool_weight(pip);
  double threshold = g->gp_xrs_io_rate;
  if (banded(g)) {
    if (!band_sums(deal, pip, g, w, acc)) return;
    threshold = g->gp_vxrs[cm_group_nbands(g) - 1]->xrs_rate;
  }
  // Scaled only after the band sums, which take the whole balance; from here on w is the interest
  // share.
  w *= pip->pi_int_pct / 100.0;
  const double e = cm_xrs_io_pool_rate(deal, pip) - g->gp_xrs_coll_strip;
  // The second test matters when the threshold is about zero or negative: a rate within 1e-12 of
  // zero then adds nothing.
  if (e <= threshold || std::fabs(e) < kNoExcess) return;
  // With w 500, e 0.75 and a threshold of 0.50, this gives 125; a gross rate of 6 then adds 750
  // below.
  const double excess = w * (e - threshold);
  acc->pcl_xs_bal += excess;
  acc->pcl_xs_gross += excess * (pip->pi_wac + pip->pi_servfee);
}
