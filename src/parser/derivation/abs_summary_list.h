// The deal-wide ABS summary list, built once after parsing: accumulated-loss percentages and
// repayment rates (CRR) derived from the section's values, then every record of the per-type
// store chained in type order and item order.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

extern const char CMO_MSG_ABSI_LIST_EXISTS[]; // "Internal error BUILD_ABS_SUMMARY_INFO_LIST: ..."

// The repayment rate (percent) that a prepayment rate and a default rate (percent, per n periods)
// leave: (1 - (1 + sp - sd)^n) x 100 with sp, sd the per-period survival rates.
double cm_calc_crr_from_cpr_cdr(cmop deal, double cpr, double cdr, int32_t n);

void cm_build_abs_summary_info_list(cmop deal);
