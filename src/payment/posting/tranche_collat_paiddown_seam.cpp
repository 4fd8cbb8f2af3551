/*
 * Raises the not-supported error and, when that call returns, answers 0.
 */
#include "payment/posting/tranche_collat_paiddown_seam.h"

#include "deal/errors/not_supported.h"

int32_t cm_pay_tranche_collat_paiddown(cmop deal, blkp) {
  cm_not_supported(deal, "Collateral paid-down test", "cm_pay_tranche_collat_paiddown");
  return 0;
}
