// The initial-balance check of the XRS tranches: for every band of every real ground group with
// bands, the balance of the tranche blocks that stand on the band against the strip balance the
// collateral gives it (each pool's amount times its fraction in the band). A difference above
// the deal's TOLERANCE XRS_BAL (0.01 by default) is reported at MODERATE, with advice on how the
// collateral would have to change for a principal-only or interest-only strip.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

extern const char CMO_MSG_XRS_MULTI_NEEDS_KEYWORD[]; // "For block %s, multi-xrs group requires ..."
extern const char CMO_MSG_XRS_NOT_GROUND[];          // "Block %d XRS not tagged to ground group"
extern const char CMO_MSG_XRS_PO_BAL[];
extern const char CMO_MSG_XRS_PO_ADVICE[];
extern const char CMO_MSG_XRS_PO_FRACTION[];
extern const char CMO_MSG_XRS_IO_BAL[];
extern const char CMO_MSG_XRS_IO_ADVICE[];
extern const char CMO_MSG_XRS_IO_FRACTION[];
extern const char CMO_MSG_XRS_BAND_BAL[];
extern const char CMO_MSG_XRS_BAND_RANGE[];

// Every band of the deal, when the deal has bands and collateral, is no child deal and checks
// at MODERATE.
void cm_validate_xrs_init_bal(cmop deal);
// Band index k (from 0) of group g.
void cm_validate_1xrs_init_bal(cmop deal, int32_t groupno, int32_t k);

// The deal's collateral balance: the balances of its pool lines.
double cm_xrs_deal_collat_bal(cmop deal);
