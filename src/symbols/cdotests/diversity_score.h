// Moody's diversity score of a collateral group: each issuer's unit score (its balance against
// the average issuer balance, at most 1) summed per industry, each industry's sum turned into
// its diversity score by the reference table MODIVSC, and the scores added up.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// The score of group `groupno` (with non-performing assets when `include_np`). `errmsg` (may be
// NULL) receives a copy of the first message of a failed evaluation, through the deal's context;
// `detail` receives the cdotest_modiv record of a computed score. 0.0 when no issuer qualifies
// or the table fails.
double cm_moody_diversity_score(cmop deal, int32_t groupno, int include_np, char **errmsg,
                                void **detail);
