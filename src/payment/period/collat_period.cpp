// The current collateral period (see collat_period.h).
#include "payment/period/collat_period.h"

#include "collateral/run/pmt_to_pmt_collat.h"
#include "deal/errors/not_supported.h"
#include "deal/items/group_record.h"

int32_t get_collatper(cmop deal) {
  const int32_t p = deal->curper - deal->clock.startper + 1;
  deal->clock.collatper = p;
  if (deal->pmt2pmt_mode) cm_pmt_to_pmt_collat_cf(deal);
  if (deal->run.cmo_credit_deal)
    cm_not_supported(deal, "Credit-tracking collateral period", "cm_update_group_delinq_accum_etc");
  for (int32_t n = 0; deal->v_groups && n <= deal->top_groupno; ++n) {
    group *g = deal->v_groups[n];
    if (g && g->gp_cash_pip && g->gp_cash_pip->v && p >= 0) g->gp_cash_pip->v[p] = 0.0;
  }
  return p;
}
