// The pool hook of the caller's collateral cash-flow callbacks and its installer (see
// api/support/collat_cf_hooks.h).
#include "api/support/collat_cf_hooks.h"

#include "api/ocmo_collat_cf.h"
#include "deal/items/pools.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/threads/pool_worker_list.h"

void cmo_set_pool_coll_cf_fcn(OCMO *, cmop deal, cmo_pool_cf_consumer_fcn pool_hook) {
  cm_collat_run(deal).ovrd.ipool_cf_fcn = pool_hook;
  cmo_poolscf *cursor = deal->pw.copies;
  while (cmop copy = cm_thread_next_poolscf_cmop(deal, &cursor))
    cm_collat_run(copy).ovrd.ipool_cf_fcn = pool_hook;
}

int32_t cmo_ipool_cf_fcn(OCMO *handle, mb *block, int32_t value, pool *pip, int32_t period,
                         int32_t) {
  // The stage is the pool's own deal's: a child deal's pools reach the top deal's handle too.
  const cmop owner = pip && pip->pi_ocmop ? pip->pi_ocmop->ocmo_cmop : handle->ocmo_cmop;
  handle->ocmo_poolcf_nper = block->hd.mb_last_cf_per;
  handle->ocmo_poolcf_stage = cm_collat_run(owner).ovrd.poolcf_stage;
  ocmo_pool_cf_driver(handle, pip, value, block->mb_vprincipal, block->mb_vinterest,
                      block->mb_vcashflow, block->mb_vbalance, period);
  return 0;
}
