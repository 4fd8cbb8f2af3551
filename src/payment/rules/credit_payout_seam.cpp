// The credit-enhancement payout seam (see payment/rules/credit_payout_seam.h).
#include "payment/rules/credit_payout_seam.h"

#include "deal/errors/not_supported.h"

double cmo_credit_payout(cmop deal, int32_t, int32_t, int32_t, int32_t, double *) {
  if (deal->items.n_credits > 0)
    cm_not_supported(deal, "Credit-enhancement payout", "cmo_credit_payout");
  return 0.0;
}
