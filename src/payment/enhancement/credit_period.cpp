// The credit enhancements' part of each period (see credit_period.h).
#include "payment/enhancement/credit_period.h"

#include <algorithm>
#include <iterator>

#include "deal/items/credits.h"
#include "payment/enhancement/credit_funds.h"


// Takes the credits through both ends of a period, with callbacks that return false so the walk
// reaches each one; the shadow block is refreshed last because its net claim includes the interest
// just booked.
void cm_credits_at_period_start(cmop deal) {
  cm_any_credit(deal, [&](credp c) {
    if (c->cr_claim_buckets) cm_update_cred_claim_buckets_at_period_start(deal, c);
    credit_fund_earns_interest(deal, c);
    cm_update_cred_blkp(deal, c);
    return false;
  });
}

void cm_credits_after_rules(cmop deal) {
  cm_any_credit(deal, [&](credp c) {
    cm_excess_credit_balance(deal, c, CMO_EXCESS_END_OF_RULES);
    // Cleared after the draw, so the slot counts from this draw to the next.
    c->cr_run_work[CMO_CRW_INT_ACCUM] = 0.0;
    return false;
  });
}

bool cm_credits_cover_groups(cmop deal) {
  return cm_any_credit(deal, [](const cmo_credit *c) {
    return c->cr_on_types && std::find(c->cr_on_types, c->cr_on_types + c->cr_n_on, CMO_ON_COLLAT) !=
                                 c->cr_on_types + c->cr_n_on;
  });
}
