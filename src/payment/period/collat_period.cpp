// The current collateral period (see collat_period.h).
#include "payment/period/collat_period.h"

#include "collateral/groups/coll_losses.h"
#include "collateral/run/group_loss_accums.h"
#include "collateral/run/pmt_to_pmt_collat.h"
#include "collateral/run/pool_handover.h"
#include "deal/items/group_record.h"

namespace {

// A credit-tracking deal brings each group's loss totals up to the period: an accumulated-loss
// override of the period before fixes the loss total as it stood at that period's end, and the
// period's own losses are added on top of it.
void accumulate_group_losses(cmop deal, group *g, int32_t p) {
  double fixed = 0.0;
  if (cm_coll_loss_accum_override(deal, g, &fixed, p - 1)) g->gp_loss_accum = fixed;
  cm_update_group_delinq_accum_etc(deal, g, 0);
}

} // namespace

int32_t get_collatper(cmop deal) {
  const int32_t p = deal->curper - deal->clock.startper + 1;
  deal->clock.collatper = p;
  if (deal->pmt2pmt_mode) {
    cm_pmt_to_pmt_collat_cf(deal);
    cm_refuse_pmt_to_pmt_collat_hook(deal);
  }
  for (int32_t n = 0; deal->v_groups && n <= deal->top_groupno; ++n) {
    group *g = deal->v_groups[n];
    if (!g) continue;
    if (deal->run.cmo_credit_deal) accumulate_group_losses(deal, g, p);
    if (g->gp_cash_pip && g->gp_cash_pip->v && p >= 0) g->gp_cash_pip->v[p] = 0.0;
  }
  return p;
}
