// The run's speeds for the pools.
#include "api/support/pool_speeds.h"

#include "deal/errors/not_supported.h"
#include "deal/items/collat_fields.h"
#include "deal/items/pools.h"
#include "deal/runstate/memory_blocks.h"

namespace {

bool tree_has_child_deals(const cmo *deal) {
  for (const cmo *d = deal; d; d = d->next_in_tree)
    if (!d->coll.dealrefs.empty()) return true;
  return false;
}

// The scenario information the pools need beyond their speeds (the conditions under which the
// run hands it to them).
bool needs_pool_scenario_info(const cmo *deal) {
  const cfassum *a = &deal->ocmop->ocmo_cfassum;
  const cfa_balloonext &ext = a->cfa_vballoon_extensions[0];
  return deal->run.balloonext.balloonext_nmonths >= 1 || ext.balloonext_nmonths >= 1 ||
         ext.balloonext_matured_nmonths >= 1 || a->cfa_reremic_cfs_special != 0 ||
         a->cfa_draw_n_rates >= 1;
}

} // namespace

bool cm_cf_set_pool_speeds(cmop deal) {
  if (tree_has_child_deals(deal)) {
    cm_not_supported(deal, "Speeds of the deal tree", "cmo_ispeeds");
    return false;
  }
  if (deal->ocmop && needs_pool_scenario_info(deal)) {
    cm_not_supported(deal, "Scenario information for pool cash flows",
                     "cmoi_set_misc_scenario_info_for_poolcf");
    return false;
  }
  return true;
}

void cmo_ipool_speed_fcn(void *, mb *block, int32_t, int32_t, pool *, int32_t) {
  cm_not_supported(block ? block->hd.mb_user_cmop : nullptr, "Pool speed callback",
                   "cmo_ipool_speed_fcn");
}
