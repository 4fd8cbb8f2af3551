// The accrual days of a block's interest period: not built yet.
#include "api/support/ndays_accrue_int_seam.h"

#include "deal/errors/not_supported.h"

int32_t cm_count_block_ndays_accrue_int(cmop deal, blkp, int32_t, int32_t, businessday *,
                                        int32_t) {
  cm_not_supported(deal, "Accrual days of a block period", "cm_count_block_ndays_accrue_int");
  return 0;
}
