// A group's running loss, liquidation and default totals (see collateral/run/group_loss_accums.h).
#include "collateral/run/group_loss_accums.h"

#include "collateral/groups/coll_queries.h"
#include "deal/items/group_record.h"
#include "deal/items/symvar_table.h"
#include "deal/runstate/memory_blocks.h"

namespace {

double cell(const double *v, int32_t p) { return v && p >= 0 ? v[p] : 0.0; }

// The closing-schedule additions to the loss total of period p.
double closing_schedule_loss(cmop deal, const group *g, int32_t p) {
  double loss = 0.0;
  if (cm_symvar_lookup(deal, "#_MAKECDU_NO_ACCUM_LPL") < 0)
    loss += cm_coll_p_misc_mb(deal, CMO_COLL_P_LOSS_PREVLIQ, g->gp_no, 0, &g->run.gp_mb) -
            cm_coll_p_misc_mb(deal, CMO_COLL_P_REC_PREVLOSS, g->gp_no, 0, &g->run.gp_mb);
  const cmo_intshort_rec *r = g->run.gp_intshort[INTSHORT_LOSS];
  if (cm_symvar_lookup(deal, "#_MAKECDU_ACCUM_INTLOSS") >= 0 && r) loss += cell(r->is_v, p);
  return loss;
}

} // namespace

// The engine keeps no separate further-loss vector in a group's block: the loan engine puts all
// of a loan's principal loss into its loss vector, so the loss total has nothing more to add.
void cm_update_group_delinq_accum_etc(cmop deal, group *g, int32_t remove) {
  if (!g) return;
  const int32_t p = deal->clock.collatper;
  const mb &b = g->run.gp_mb;
  const double sign = remove ? -1.0 : 1.0;
  const double loss = cell(b.mb_vlossprincipal, p);
  double net_loss = loss - cell(b.mb_vrecovprincipal, p);
  if (deal->closing_sched_flag) net_loss += closing_schedule_loss(deal, g, p);
  g->gp_loss_accum += sign * net_loss;
  g->gp_liquidate_accum += sign * loss;
  g->gp_default_accum += sign * cell(b.mb_vdefaultamt, p);
}
