// The whole-loan balance check at the end of a payment month: in a deal whose blocks all pay
// monthly, the bonds' balance after the payments follows the collateral's, so a difference
// beyond the WRITEDOWN_0LOSS tolerance means the waterfall lost or made principal. The rules
// arm the check for the period step.
#pragma once

#include "deal/record/deal.h"

// "After pay period, deal bal = $ %.2f, but coll bal = $ %.2f"
extern const char CMO_MSG_WL_BALS[];

// Reports the difference between the deal balance and group 0's collateral balance as a
// whole-loan check of the moderate error-check level (waived where the run explains it or
// where the deal is not a plain whole-loan run), with the groups' writedown figures and the
// tolerance. Nothing when some block or the deal clock pays less often than monthly, below the
// moderate level, or within the tolerance.
void cm_check_wl_bals(cmop deal);
