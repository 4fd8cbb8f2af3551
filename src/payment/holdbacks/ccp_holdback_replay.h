// The pieces of the CCP holdback's replay of the redemption period: the group entries the
// replay starts from, the first pass's tranche records parked in the release period, the
// release period built from the two passes, and the clearing of a period of the waterfall
// report before it is paid again.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"
#include "payment/holdbacks/ccp_holdback.h"

// Saves (restore 0) or restores (restore 1) each group's entries of the collateral period: the
// collateral block's interest, principal, cash flow and two balances, the PREPAID and PRINC_TOT
// entries of its pass-thru bands (not for subset groups) and its bond value.
void cm_ccphb_save_restore_group_cfs(cmop deal, cmoccphbp &r, int32_t restore);

// Copies each written tranche's record of curper to the release period.
void cm_ccphb_save_recov_cfs(cmop deal, const cmoccphbp &r);

// Builds the release period R from the replay's records (curper) and the first pass's (parked
// at R): R gets their difference with the first pass's state fields, the periods between get
// zero flows with the replay's state fields; the clock moves on to R.
void cm_ccphb_calc_recov_cfs(cmop deal, const cmoccphbp &r);

// Clears the period's entries of the waterfall report's action records.
void cm_clear_waterfall_report_curper(cmop deal, int32_t period);
