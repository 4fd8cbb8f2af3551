// The OC_Y and PRORATA_BY_GROUP_LOSS adjustment of a block's credit support: the block's
// group-directed record measures it against its class's senior (group-directed) group, and the
// block's own OC is cut to its share of that group's deficit.
#pragma once

#include <cstdint>

#include "deal/items/credit_support.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_OCY_NEEDS_ROOT[];

// Adjusts the block's own record `own` of the mode and fills its group-directed record `grp`;
// `groupno` is the block's group. Returns 1 when the OC_Y correction scaled the OC.
int32_t cm_ocy_adjust_block(cmop deal, blkp b, int32_t groupno, int32_t mode, cmo_credsupp &own,
                            cmo_credsupp &grp);
