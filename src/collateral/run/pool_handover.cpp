// The hand-over of a pool's period cash flows (see collateral/run/pool_handover.h).
#include "collateral/run/pool_handover.h"

#include "deal/errors/user_callback.h"
#include "deal/items/pools.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/threads/thread_access.h"
#include "util/error_record.h"

namespace {

// The block's period count, put back on every way out (also when the host's error jumps).
struct period_count_restore {
  mb *block;
  int16_t saved = block->hd.mb_last_cf_per;
  ~period_count_restore() { block->hd.mb_last_cf_per = saved; }
};

} // namespace

void cm_provide_pool_cashflows(cmop deal, pool *pip, mb *mbp, int32_t pool_no, int32_t from,
                               int32_t to, int32_t whole_run) {
  const cmo_ipool_cf_fcn hook = cm_collat_run(deal).ovrd.ipool_cf_fcn;
  if (!hook) return;
  period_count_restore restore{mbp};
  if (whole_run) {
    mbp->hd.mb_last_cf_per = static_cast<int16_t>(to);
    if (from == 0) to = 0;
  }
  if (const cmo_poolcf_hook_fcn keep = cm_collat_run(deal).ovrd.poolcf_hook) {
    for (int32_t p = from; p <= to; ++p) keep(deal, mbp, pool_no, pip, p, 0);
    return;
  }
  OCMO *top = cm_thread_get_matriarch_cmop(deal)->ocmop;
  cm_call_user_callback(deal, [&] {
    const cmoerrp err = cm_thread_get_cmoerrp(deal);
    for (int32_t p = from; p <= to; ++p) {
      hook(top, mbp, pool_no, pip, p, 0);
      if (err->error_set == CMO_ERROR_USER_RAISED) break;
    }
  });
}
