// Seam of the subaccount limit (see subaccount_seams.h).
#include "payment/rules/subaccount_seams.h"

#include "deal/errors/not_supported.h"

// Passes over an amount not above 0 or without a subaccount and raises the not-supported error
// otherwise, never changing `amount`.
void limit_to_subacct(cmop deal, double &amount, int32_t fallback, const char *) {
  if (amount <= 0.0) return;
  const int32_t own = deal->items.rules.run.src.src_subacct;
  const int32_t s = own >= 0 ? own : fallback;
  if (s < 0) return;
  cm_not_supported(deal, "Subaccount limit", "limit_to_subacct");
}
