// The payback of a due amount out of a holdback account (see due_account_payback.h).
#include "payment/period/due_account_payback.h"

#include <algorithm>

#include "deal/errors/entity_errors.h"
#include "deal/items/lookups.h"
#include "payment/holdbacks/holdback_accounts.h"
#include "payment/holdbacks/holdback_tree.h"

double cm_payback_due_account(cmop deal, int32_t kind, double amount) {
  const group *g0 = cm_group_at(deal, 0);
  if (!g0) {
    cm_group_errdieno(deal, 0);
    return 0.0;
  }
  const double total = cm_get_acct_amt(deal, kind, g0, 0);
  // Besides ending the case with nothing to pay back, this keeps the division below away from
  // zero.
  if (total <= 0.0) return 0.0;
  const double paid = std::min(amount, total);
  // Fixed before any account changes. Paying 30 from a total of 120 gives 0.25, so a group holding
  // 40 gives up 10.
  const double ratio = paid / total;
  const int32_t per = deal->clock.collatper;
  cm_each_holdback_group(deal, [&](group *g) {
    cm_addto_acct_amt(deal, kind, g, per, -ratio * cm_get_acct_amt(deal, kind, g, 0), 0.0, 0);
  });
  return paid;
}
