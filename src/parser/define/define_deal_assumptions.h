// Three DEFINE kinds of deal-wide assumptions:
//   DEFINE FIRST_COLLAT_ACCRUAL DEFAULT | FULL | FROM_CUTOFF | FROM_CUTOFF_PLUS_1
//   DEFINE DEAL_DETERMINED_ASSUMPTIONS {RECOV_LAG n | LOSS_SEVERITY AGGREGATE|x | FORB_RECOV x}
//   DEFINE PV_CLASS_CALC_WHEN class = formula
// from when collateral interest accrues in the first period, the loss assumptions the deal fixes
// itself (deal/items/determined_assumptions.h) and the condition under which a class's present
// value is computed.
#pragma once

#include "deal/record/deal.h"

// Message texts.
extern const char CMO_MSG_FCA_NEEDS_CUTOFF[];
extern const char CMO_MSG_PVWHEN_UNKNOWN_CLASS[]; // class
extern const char CMO_MSG_PVWHEN_TWICE[];         // class

// The DEFINE kinds (cursor after the kind word). The PV condition returns the terminator result
// of its formula.
void cm_pars_first_collat_accrual(cmop deal);
void cm_pars_deal_determ_cfassum(cmop deal);
int cm_pars_pv_class_calc_when_define(cmop deal);
