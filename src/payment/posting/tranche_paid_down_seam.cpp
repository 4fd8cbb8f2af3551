/*
 * Refuses the test through cm_not_supported, then answers 0 if that returns.
 */
#include "payment/posting/tranche_paid_down_seam.h"

#include "deal/errors/not_supported.h"

int32_t cm_tranche_paid_down(cmop deal, trp, int32_t) {
  cm_not_supported(deal, "Tranche paid-down test", "cm_tranche_paid_down");
  return 0;
}
