// The run's speeds for the pools.
#include "api/support/pool_speeds.h"

#include "api/handle/speed_types.h"
#include "api/ocmo_speeds.h"
#include "api/support/pool_scenario_info.h"
#include "collateral/run/run_losses.h"
#include "deal/items/collat_fields.h"
#include "deal/items/pools.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/runstate/prepay_curves.h"
#include "deal/threads/slot_binding.h"
#include "deal/threads/thread_access.h"

namespace {

// A pool block rebound on a worker of a threaded run takes the scenario's per-pool settings.
void rebind_scenario(cmop deal, mb *block, const cfassum *a) {
  if (!block || !a) return;
  if (cm_has_prepay_penalty_switch(deal))
    cmoi_set_misc_scenario_info_for_poolcf_prepaypenalty(deal, nullptr, block, a);
  if (cm_needs_pool_scenario_info(deal, *a))
    cmoi_set_misc_scenario_info_for_poolcf(deal, nullptr, block, a);
}

} // namespace

bool cm_cf_set_pool_speeds(cmop deal) {
  cm_thread_set_rebind_scenario_fcn(rebind_scenario);
  const OCMO *h = deal->ocmop;
  if (!h) return true;
  const cfassum &a = h->ocmo_cfassum;
  cmo_ispeeds(deal, a.cfa_speed_type, a.cfa_n_speeds, a.cfa_vspeeds);
  return cm_cf_set_pool_scenario(deal, a);
}

bool cm_cf_set_pool_scenario(cmop deal, const cfassum &a) {
  if (cm_has_prepay_penalty_switch(deal))
    cmoi_set_misc_scenario_info_for_poolcf_prepaypenalty(deal, nullptr, nullptr, &a);
  if (cm_needs_pool_scenario_info(deal, a))
    return cmoi_set_misc_scenario_info_for_poolcf(deal, nullptr, nullptr, &a);
  cmo_iloss_assumptions(deal, a);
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
