// The hand-over of a pool's period cash flows (see collateral/run/pool_handover.h).
#include "collateral/run/pool_handover.h"

#include "collateral/groups/pool_terms.h"
#include "collateral/run/loancf_vects.h"
#include "collateral/run/override_assets.h"
#include "deal/errors/not_supported.h"
#include "deal/errors/user_callback.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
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

// Points the top handle's hand-over vectors at the block's for the pool about to be handed over
// (a credit-default swap shows its unrealised writedowns always). The per-loan groups are the
// pool hook's to show (api/support/loancf_view.h).
void show_handover_vectors(OCMO *top, const pool *pip, mb *block) {
  const bool pseudo = cm_is_pseudo_pool(pip);
  const bool cds = cm_is_cds_pool(pip);
  const bool writedowns = pseudo || (cm_override_serv_flags(pip, false) & CMO_OVRD_SERV_WRITEDOWN);
  top->ocmo_poolcf_vnotional_bal = block->mb_vnotional;
  top->ocmo_poolcf_vunreal_wdaccum =
      writedowns || cds ? block->mb_vunrealized_writedownaccum : nullptr;
  top->ocmo_poolcf_vimplied_wd = writedowns ? block->mb_vimplied_writedown : nullptr;
}

} // namespace

void cm_provide_pool_cashflows(cmop deal, pool *pip, mb *mbp, int32_t pool_no, int32_t from,
                               int32_t to, int32_t whole_run) {
  const cmo_pool_cf_consumer_fcn hook = cm_collat_run(deal).ovrd.ipool_cf_fcn;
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
    if (top) show_handover_vectors(top, pip, mbp);
    const cmoerrp err = cm_thread_get_cmoerrp(deal);
    for (int32_t p = from; p <= to; ++p) {
      hook(top, mbp, pool_no, pip, p, 0);
      if (err->error_set == CMO_ERROR_USER_RAISED) break;
    }
  });
}

int32_t cm_provide_collat_cashflows(cmop deal, int32_t period) {
  const cmo_coll_cf_consumer_fcn hook = cm_collat_run(deal).ovrd.icoll_cf_fcn;
  if (!hook) return 0;
  group *g0 = cm_resolve_groupno(deal, 0);
  if (!g0) return 0;
  OCMO *top = cm_thread_get_matriarch_cmop(deal)->ocmop;
  int32_t result = 0;
  cm_call_user_callback(deal,
                        [&] { result = hook(top, &g0->run.gp_mb, 0, deal->clus.cmo_wavg_pip, period, 0); });
  return result;
}

void cm_refuse_pmt_to_pmt_collat_hook(cmop deal) {
  if (cm_collat_run(deal).ovrd.icoll_cf_fcn)
    cm_not_supported(deal, "Collateral cash-flow hook of a payment-by-payment period",
                     "cm_pmt_to_pmt_collat_cf");
}
