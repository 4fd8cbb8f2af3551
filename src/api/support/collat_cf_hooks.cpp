// The pool and collateral hooks of the caller's collateral cash-flow callbacks and their installer
// (see api/support/collat_cf_hooks.h).
#include "api/support/collat_cf_hooks.h"

#include "api/ocmo_collat_cf.h"
#include "api/support/loancf_view.h"
#include "deal/items/pools.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/threads/pool_worker_list.h"

namespace {

void set_hooks(cmop deal, cmo_pool_cf_consumer_fcn pool_hook, cmo_coll_cf_consumer_fcn coll_hook) {
  cm_collat_run(deal).ovrd.ipool_cf_fcn = pool_hook;
  cm_collat_run(deal).ovrd.icoll_cf_fcn = coll_hook;
}

} // namespace

void cmo_set_pool_coll_cf_fcn(OCMO *, cmop deal, cmo_pool_cf_consumer_fcn pool_hook,
                              cmo_coll_cf_consumer_fcn coll_hook) {
  set_hooks(deal, pool_hook, coll_hook);
  cmo_poolscf *cursor = deal->pw.copies;
  while (cmop copy = cm_thread_next_poolscf_cmop(deal, &cursor)) set_hooks(copy, pool_hook, coll_hook);
}

int32_t cmo_ipool_cf_fcn(OCMO *handle, mb *block, int32_t value, pool *pip, int32_t period,
                         int32_t) {
  // The stage is the pool's own deal's: a child deal's pools reach the top deal's handle too.
  const cmop owner = pip && pip->pi_ocmop ? pip->pi_ocmop->ocmo_cmop : handle->ocmo_cmop;
  handle->ocmo_poolcf_stage = cm_collat_run(owner).ovrd.poolcf_stage;
  cmo_prepare_pool_cf(handle, block, pip, period);
  ocmo_pool_cf_driver(handle, pip, value, block->mb_vprincipal, block->mb_vinterest,
                      block->mb_vcashflow, block->mb_vbalance, period);
  return 0;
}

int32_t cmo_icoll_cf_fcn(OCMO *handle, mb *block, int32_t value, pool *wavg, int32_t period,
                         int32_t) {
  return ocmo_coll_cf_driver(handle, wavg, value, block->mb_vprincipal, block->mb_vinterest,
                             block->mb_vcashflow, block->mb_vbalance, period);
}
