// The tranche redemption, pay-in-kind and parse-status requests: the first optional-redemption
// date that applies to a tranche, whether the tranche can pay interest in kind, and (on an
// outsourced handle) how completely the deal was parsed for it.
#pragma once

#include <cstdint>

#include "api/ocmo_addl_info.h"
#include "deal/record/deal.h"

// The earliest date (yyyymmdd) of the deal's optional redemptions that apply to the tranche
// (the whole deal, a group holding all of the tranche's blocks, or the tranche by number); 0
// when none applies or the handle does not run optional redemptions. Refuses a handle without a
// cash-flow run and a tranche number the handle does not know, through the error shell.
int32_t cmo_get_first_redeemdate_yyyymmdd(OCMO *ocmop, int32_t trno);

// 1 when the block of the tranche's first link belongs to a PIK class; 0 otherwise and for a
// tranche without blocks.
int32_t cm_tranche_can_pik(cmop deal, trp tranche);

// The family's handler (CM_ADDLINFO_TRANCHE_REDEMPTION).
int cm_addlinfo_tranche_redemption(OCMO *ocmop, cmop deal, OCMO_ADDL_INFO *info, int32_t type,
                                   int32_t no);
