// OCMOADDLINFO_GROUP_TERMINATION_VALUE: what a group's collateral would fetch if the group were
// terminated in the period being paid, asked from the caller's information callback at the end
// of that period.
#pragma once

#include "api/addlinfo/addl_info_results.h"

extern const char CM_ADDLINFO_MSG_TERMINATION_ASOF[];   // "... supports only inpval_int = ..."
extern const char CM_ADDLINFO_MSG_TERMINATION_OUTSIDE[]; // "... could be called only within ..."

// Only inpval_int may be given, and it must carry OCMO_ASOF_PERIOD; the request must come from
// the one-period information callback at OCMOINFO_1PER_WHEN_END. Outside a payment-by-payment
// run it succeeds with retval_dbl unset (the pools have no engines to value); inside, the group
// numbered by addl_info_no gives retval_dbl.
int cm_addlinfo_group_termination_value(const cm_addlinfo_request &c);
