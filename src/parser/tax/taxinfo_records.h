// The TAXINFO record of the deal language: a TRUST sub-record declares a REMIC trust with its
// collateral, regular and residual tranches; a TRANCHE sub-record gives one tranche's issue
// price, issue price per 100, issue yield and tax method.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// The rest of a TAXINFO record (cursor behind the record-type word): TRUST or TRANCHE, then its
// sub-record. The record type is not read.
int cm_pars_taxinfo(cmop deal, int32_t rectype);
// TRUST REMIC "name" COLLATS ... BONDS REGULAR ... RESIDUAL ...: appends the trust to the deal's
// list and returns its residual tranche number (-1 when an error came back before it was read).
int32_t cm_pars_taxinfo_trust(cmop deal);
// TRANCHE name ISSUE_PRICE100 n ISSUE_PRICE n ISSUE_YIELD n TAXCF_TYPE method: a new tax record
// for the tranche, replacing any it had.
void cm_pars_taxinfo_tranche(cmop deal);
