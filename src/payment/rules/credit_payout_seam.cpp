// The credit-enhancement payout of the shortfall and writedown steps (see credit_payout_seam.h).
#include "payment/rules/credit_payout_seam.h"

#include "payment/enhancement/credit_payout.h"

double cmo_credit_payout(cmop deal, int32_t purpose, int32_t blockno, int32_t mode, int32_t kind,
                         double *amount) {
  return cm_pay_credits(deal, purpose, blockno, mode, kind, amount, 1, 1);
}
