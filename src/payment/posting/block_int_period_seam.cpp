/*
 * Reports the block interest-period test as unsupported, then answers 0 whatever the block or
 * period.
 */
#include "payment/posting/block_int_period_seam.h"

#include "deal/errors/not_supported.h"

int32_t cm_block_pays_int_per(cmop deal, blkp, int32_t) {
  cm_not_supported(deal, "Block interest-period test", "cm_block_pays_int_per");
  return 0;
}
