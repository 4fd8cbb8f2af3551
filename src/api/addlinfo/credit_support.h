// The credit support requests of a tranche: its support percentage with the record behind it
// and the formula that explains it, as of issue, of the latest update or of the current period;
// whether it is fully insured; the deal's support basis groups; its accumulated unrealized
// writedown; and the tranches that support it, that it supports, that rank with it or above it,
// with its structural balances. The credit model computes the records; these requests choose
// the record, check what the caller passed and report.
#pragma once

#include <cstdint>

#include "api/ocmo_addl_info.h"
#include "deal/record/deal.h"

// 1 when the deal has no credit model; else the fully-insured indicator of the tranche's own
// record as of issue (`which` not 0) or as of the latest update (`which` 0); 0 when that record
// is missing or carries no information.
int32_t get_tranche_fully_insured(cmop deal, trp t, int32_t which);

// The family's handler (CM_ADDLINFO_CREDIT_SUPPORT).
int cm_addlinfo_credit_support(OCMO *ocmop, cmop deal, OCMO_ADDL_INFO *info, int32_t type,
                               int32_t no);
