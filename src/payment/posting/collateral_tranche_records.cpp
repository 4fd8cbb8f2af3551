#include "payment/posting/collateral_tranche_records.h"

#include <cmath>

#include "collateral/groups/coll_balances.h"
#include "collateral/groups/coll_fees.h"
#include "collateral/groups/coll_losses.h"
#include "collateral/groups/coll_queries.h"
#include "collateral/groups/coll_rates.h"
#include "clock/deal_clock.h"
#include "deal/items/lookups.h"
#include "deal/items/group_balances.h"
#include "deal/runstate/period_run_fields.h"
#include "payment/interest/tranche_record.h"
#include "payment/posting/record_writes.h"
#include "payment/posting/tranche_mapping.h"
#include "payment/writedowns/writedown_state.h"

namespace {

constexpr double kFlow = 5e-05;
constexpr double kPaidDown = 0.0005;

// The group of the tranche's first block (0 without blocks).
int32_t group_of(cmop deal, const tranche *t) {
  if (!t->t_blocks) return 0;
  const block *b = cm_link_block(deal, t->t_blocks);
  return b ? b->blk_groupno : 0;
}

double p_item(cmop deal, int32_t code, int32_t g) { return cm_coll_p_misc(deal, code, g, 0); }
double i_item(cmop deal, int32_t code, int32_t g) { return cm_coll_i_misc(deal, code, g, 0); }

void flows(cmop deal, trp t, int32_t g, int32_t collat_paiddown) {
  t->t_prin = p_item(deal, CMO_COLL_P_PRINC_TOT, g);
  t->t_int = i_item(deal, CMO_COLL_I_TOTAL, g);
  t->t_bal = cm_coll_bal_lagmon(deal, g, 0);
  cm_tranche_period_marks &m = cm_tranche_marks(deal, t);
  const int32_t per = deal->curper;
  if (std::fabs(t->t_prin) >= kFlow) cm_mark_principal_per(deal, t);
  if (std::fabs(t->t_int) >= kFlow) m.last_int_per = per;
  // The group's balance before the first period is the tranche's balance at the start of the run.
  if (per == deal->clock.startper && cm_coll_prev_bal(deal, g) >= kPaidDown) m.last_int_per = m.last_prin_per = per;
  if (t->t_bal >= kPaidDown)
    m.last_int_per = m.last_prin_per = cm_open_until(deal, collat_paiddown);
}

// The deal's first group record: the one of the lowest number.
const group *first_group(cmop deal) {
  for (int32_t g = 0; g <= deal->top_groupno; ++g)
    if (const group *rec = cm_group_at(deal, g)) return rec;
  return nullptr;
}

// Field 26: the excess interest of the deal's first group in payment-rule periods (the
// reinvestment class kinds that would let other groups show theirs are not kept yet).
double excess_interest(cmop deal, int32_t g) {
  if (cm_period_run(deal).posting.excess_int_off == 1) return 0.0;
  if (!cm_is_payrule_per(deal, deal->curper, nullptr)) return 0.0;
  const group *first = first_group(deal);
  return first && first == cm_group_at(deal, g) ? cm_group_excess_int(deal, g) : 0.0;
}

// The fields the group's collateral queries give, each where its public vector is wanted (the
// optimal interest always). The group record keeps none of the per-period vectors of the other
// collateral fields (reductions, advances, forbearance, student-loan and reverse-mortgage
// items), so those fields read 0 as for a group without them.
void fill_record(cmop deal, const tranche *t, int32_t g, double *rec) {
  auto wanted = [deal](const char *name) { return cm_ocmotv_wanted(deal, name) != 0; };
  rec[24] = i_item(deal, CMO_COLL_I_COUPON, g);
  if (wanted("SCHEDPRINCIPAL")) rec[4] = p_item(deal, CMO_COLL_P_SCHED_RAW, g);
  if (wanted("UNSCHEDPRINCIPAL"))
    rec[12] = p_item(deal, CMO_COLL_P_PREPAID_RAW, g) + p_item(deal, CMO_COLL_P_LIQUIDATED, g) +
              p_item(deal, CMO_COLL_P_EXCESS_P_CARVEOUT, g);
  // A collateral tranche declared without a first balance shows its group's original balance.
  if (wanted("COLLAT_ORIGBAL"))
    rec[13] = t->t_origbal > 0.0 ? t->t_origbal : cm_coll_orig_bal(deal, g);
  if (wanted("COLLAT_PREVBAL"))
    rec[14] = deal->clock.collatper < 1 ? cm_coll_bal_lagmon(deal, g, 0) : cm_coll_prev_bal(deal, g);
  if (wanted("COLLAT_CURBAL")) rec[11] = cm_coll_bal_lagmon(deal, g, 0);
  if (wanted("COLLAT_LIQUIDATED"))
    rec[16] = p_item(deal, CMO_COLL_P_LIQUIDATED, g) - p_item(deal, CMO_COLL_P_FC_PROFIT, g) +
              p_item(deal, CMO_COLL_P_EXCESS_P_CARVEOUT, g);
  if (wanted("COLLAT_RECOVERED"))
    rec[17] = p_item(deal, CMO_COLL_P_RECOVERED, g) + p_item(deal, CMO_COLL_P_REC_PREVLOSS, g);
  if (wanted("COLLAT_SERV_GROSS")) rec[6] = cm_coll_servfee_paid(deal, g);
  if (wanted("COLLAT_MASTSERV_GROSS")) rec[18] = i_item(deal, CMO_COLL_I_MASTTRUST_FEE, g);
  if (wanted("COLLAT_GROSSMARGIN")) rec[19] = cm_coll_rate_lagmon(deal, g, 1, 1, 0);
  if (wanted("COLLAT_LOSS_ACCUM")) rec[9] = cm_coll_loss_accum(deal, 0, g);
  if (wanted("COLLAT_PREPAYPENALTY")) rec[10] = i_item(deal, CMO_COLL_I_PREPAYPENALTY, g);
  if (wanted("COLLAT_PP_POINTS")) rec[20] = i_item(deal, CMO_COLL_I_PREPAYPENALTY_POINTS, g);
  if (wanted("COLLAT_BALLOONEXT_FEE")) rec[84] = i_item(deal, CMO_COLL_I_BLNEXTFEE, g);
  if (wanted("COLLAT_EXCESS_INT")) rec[26] = excess_interest(deal, g);
}

} // namespace

void cm_collat_tranche_period(cmop deal, trp t, int32_t collat_paiddown, int32_t written,
                              double *cashflow) {
  const int32_t g = group_of(deal, t);
  flows(deal, t, g, collat_paiddown);
  if (written) fill_record(deal, t, g, deal->store.dskio_rec);
  *cashflow = t->t_int + t->t_prin;
}
