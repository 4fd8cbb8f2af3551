// Whether a cash-flow run uses worker threads.
#include "collateral/run/threads_off_decision.h"

#include <algorithm>

#include "api/ocmo.h"
#include "collateral/groups/group_associations.h"
#include "deal/items/dealrefs.h"
#include "deal/items/pool_child_deal.h"
#include "deal/items/pools.h"
#include "deal/record/tranche_store_fields.h"
#include "deal/threads/thread_control.h"

namespace {

// Pools count until two are found: more are never needed.
int32_t live_child_backed_pools(cmop deal) {
  int32_t n = 0;
  // The running count is tested along with the list's end, so the walk stops at the second match.
  for (pool *p = deal->run.pools; p && n < 2; p = p->pi_next)
    if (cm_pi_parsed_child(p) && !cm_group_not_in_single_tranche_assoc_group(deal, p->pi_groupno)) ++n;
  return n;
}

} // namespace

int cm_thread_turn_off_thread(cmop deal) {
  const cmoth_ctrl *ctrl = deal->thctrl;
  if (!ctrl) return 1;
  // The larger of the two counts decides, so a deal with pool workers alone can still use threads.
  const int32_t count = std::max(ctrl->n_cf_threads, ctrl->n_pool_workers);
  if (count < 1) return 1;
  if (deal->ocmop && deal->ocmop->ocmo_override_asset_cf_fcn) return 1;
  // This comes before the test for a count of 1: when not_forced is 0, even a single thread is
  // used.
  if (!ctrl->not_forced) return 0;
  if (count == 1) return 1;
  const cmo_dealref *head = cm_first_child_dealref(deal);
  if ((!head || !head->dr_child) && !ctrl->pool_copies_ready) return 1;
  if (!deal->intstep.collatg_independent) return 0;
  if (deal->store.pay_tranches_where != CMO_PAY_TRANCHES_SINGLE) return 0;
  // With n capped at 2, the answer is 1 for zero or one such pool and 0 for two.
  return live_child_backed_pools(deal) < 2 ? 1 : 0;
}
