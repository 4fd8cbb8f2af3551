// Pools of skipped groups (see collateral/run/skip_group_run.h).
#include "collateral/run/skip_group_run.h"

#include "deal/errors/not_supported.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/pools.h"

namespace {

bool has_skipped_groups(const cmo *deal) {
  for (int32_t g = 0; g <= deal->top_groupno; ++g)
    if (const group *gp = deal->v_groups[g]; gp && gp->gp_skip_calc_cfs == CMO_GROUP_SKIPPED)
      return true;
  return false;
}

} // namespace

int32_t cm_need_run_100smm_for_skip_group(cmop deal, pool *pip, int32_t *pure_io) {
  if (!has_skipped_groups(deal)) return 0;
  const group *g = cm_resolve_groupno(deal, pip->pi_groupno);
  if (!g || g->gp_skip_calc_cfs != CMO_GROUP_SKIPPED) return 0;
  // A parsed child deal may also back pools of groups that are run; the references do not
  // record their pools yet, so that case cannot be decided.
  if (pip->pi_cmop && !deal->coll.dealrefs.empty())
  {
    cm_not_supported(deal, "Skip test of the child-deal pool", pip->pi_pnum);
    return 0;
  }
  if (g->gp_pure_io && pure_io) *pure_io = 1;
  return 1;
}
