// The run's speeds for the pools.
#include "api/support/pool_speeds.h"

#include "api/handle/speed_types.h"
#include "api/ocmo_speeds.h"
#include "collateral/run/run_losses.h"
#include "deal/errors/not_supported.h"
#include "deal/items/collat_fields.h"
#include "deal/items/pools.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/runstate/prepay_curves.h"
#include "deal/threads/thread_access.h"

namespace {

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
  if (deal->ocmop && needs_pool_scenario_info(deal)) {
    cm_not_supported(deal, "Scenario information for pool cash flows",
                     "cmoi_set_misc_scenario_info_for_poolcf");
    return false;
  }
  if (const OCMO *h = deal->ocmop) {
    const cfassum &a = h->ocmo_cfassum;
    cmo_ispeeds(deal, a.cfa_speed_type, a.cfa_n_speeds, a.cfa_vspeeds);
    cmo_iloss_assumptions(deal, a);
  }
  return true;
}

// The handle argument is the top deal's public handle; the pool's agency code is the argument
// the caller's speed callback receives. The callback is called without the public entry shell,
// which would keep a raised error on the handle and let the run go on as if it had succeeded.
void cmo_ipool_speed_fcn(void *handle, mb *block, int32_t agency, int32_t, pool *pip, int32_t) {
  OCMO *h = static_cast<OCMO *>(handle);
  cm_call_pool_speed_fcn(h, pip, agency);
  // On a pool worker the pool runs in the worker's copy, which takes the speed type.
  cmop deal = cm_thread_threads_active(h->ocmo_cmop) ? cm_thread_get_thread_top_cmop(h->ocmo_cmop)
                                                     : h->ocmo_cmop;
  cfassum *a = cm_active_cfassump(deal);
  if (!a) return;
  deal->run.run_prp_type =
      static_cast<uint8_t>(valid_speed_type(deal, a->cfa_speed_type, "OCMO_SPEED_FCN:"));
  block->hd.mb_prp_type = deal->run.run_prp_type;
  block->hd.mb_prp_vlen = a->cfa_n_speeds;
  if (a != &h->ocmo_cfassum) cm_load_block_speeds(deal, *block, a->cfa_n_speeds, a->cfa_vspeeds);
  block->mb_ppcp = cmo_ppc_to_mbppc(deal, pip, block->mb_ppcp, &block->hd.mb_prp_type,
                                    &block->hd.mb_prp_rate, nullptr);
}
