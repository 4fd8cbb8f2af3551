// One group's share of a balance-weighted collateral rate (see
// coll_rate_weights.h).
#include "collateral/groups/coll_rate_weights.h"

#include "collateral/groups/coll_balances.h"
#include "collateral/groups/coll_rates.h"
#include "deal/errors/graded_errors.h"

const char CMO_MSG_BAD_ASOF_TYPE[] = "CMOSYMBL: Bad ASOF type, %d";

namespace {

// A paid-down group, below this balance, does not count.
constexpr double kBalanceFloor = 0.0005;

struct rate_weight {
  double balance = 0.0;
  double rate = 0.0;
};

rate_weight rate_weight_of(cmop deal, int32_t g, int32_t gross, int32_t margin,
                           int32_t asof) {
  switch (asof) {
  case CMO_RATE_ASOF_PREV_BAL:
    return {cm_coll_prev_bal(deal, g),
            cm_coll_rate_lagmon(deal, g, gross, margin, 0)};
  case CMO_RATE_ASOF_MTGDUE:
    // The base the due-date rate is worked on: less the prepayments from the
    // due date.
    return {cm_coll_prev_bal(deal, g) -
                cm_coll_part_prepay_lagmon(deal, g, 0, 0),
            cm_coll_rate_due(deal, g, gross)};
  case CMO_RATE_ASOF_END:
    // The rate that applies to the current balance is next period's.
    return {cm_coll_bal_lagmon(deal, g, 0),
            cm_coll_rate_lagmon(deal, g, gross, margin, -1)};
  default:
    cm_graded_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_BAD_ASOF_TYPE, asof);
    return {};
  }
}

} // namespace

void cmsymblfunc_coll_rate(cmop deal, int32_t groupno, int32_t gross,
                           int32_t margin, int32_t asof, double *rate_sum,
                           double *weight_sum) {
  // On a top deal some of whose pools need a child's cash flows, the rate depends on them.
  if (!deal->parent && deal->collat_cf_needed && deal->syms.coll_cf_used < 1)
    deal->syms.coll_cf_used = 1;
  const rate_weight rw = rate_weight_of(deal, groupno, gross, margin, asof);
  if (rw.balance < kBalanceFloor)
    return;
  if (weight_sum)
    *weight_sum += rw.balance;
  *rate_sum += rw.rate * rw.balance;
}
