// The whole-loan balance check (see whole_loan_balance_check.h).
#include "payment/period/whole_loan_balance_check.h"

#include <cmath>
#include <cstdio>

#include "collateral/groups/coll_balances.h"
#include "deal/errors/error_checking.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/tolerances.h"
#include "parser/front/tolerance_values.h"
#include "payment/period/bond_value.h"

// The two conversions take the deal balance first, then the collateral balance; the snprintf call
// below depends on that order.
const char CMO_MSG_WL_BALS[] = "After pay period, deal bal = $ %.2f, but coll bal = $ %.2f";

namespace {

// The longest payment interval of the deal's blocks is one month.
bool pays_monthly(cmop deal) {
  return deal->clock.clock_months == 1 && !deal->clock.has_nonmonthly_blocks;
}

} // namespace

void cm_check_wl_bals(cmop deal) {
  if (!pays_monthly(deal) || !cm_errchk_applies(deal, CMO_ERRCHK_MODERATE)) return;
  const double deal_bal = deal->items.rules.run.pay.cmo_deal_bal;
  const double coll_bal = cm_coll_bal_lagmon(deal, 0, 0);
  // The gap is taken as an absolute value, so bonds above or below the collateral both count, and
  // one exactly equal to the tolerance still passes.
  if (std::fabs(coll_bal - deal_bal) <= cm_deal_tolerance(deal, CMO_TOL_WRITEDOWN_0LOSS)) return;
  char text[160];
  std::snprintf(text, sizeof text, CMO_MSG_WL_BALS, deal_bal, coll_bal);
  // A named local, so the scope stays open until the function returns and the report below runs
  // inside it.
  const cmo_error_checking_scope nested(deal);
  test_whole_loan_if_xxxx(deal, text, CMO_WLCHK_PLAIN_RUN | CMO_WLCHK_UNEXPLAINED, 1);
}
