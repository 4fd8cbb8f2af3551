// The accrual days of a block's interest period, counted by the interest step: not built yet.
#pragma once

#include <cstdint>

#include "deal/items/blocks.h"
#include "deal/record/deal.h"

// The days the block accrues interest in the period that pays at `date`, by the day-count code
// (0: the block's own) and business-day rule; mode 0 counts only. Raises "Accrual days of a
// block period cm_count_block_ndays_accrue_int is not supported yet" and answers 0 should
// the error come back.
int32_t cm_count_block_ndays_accrue_int(cmop deal, blkp block, int32_t date,
                                        int32_t daycount_code, businessday *bday, int32_t mode);
