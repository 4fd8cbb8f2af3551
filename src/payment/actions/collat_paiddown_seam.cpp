// Seam of the collateral paid-down test of a block (see collat_paiddown_seam.h).
#include "payment/actions/collat_paiddown_seam.h"

#include "deal/errors/not_supported.h"

int32_t cm_blk_collat_paiddown(cmop deal, blkp) {
  cm_not_supported(deal, "Collateral paid-down test of a block", "cm_blk_collat_paiddown");
  return 0;
}
