// The IRR record of deal and update files: an internal-rate-of-return accrual over blocks of the
// deal, with a block of its own that takes the clock of the first block it accrues over.
//
//     IRR "EQUITY" FULL_NAME "Equity return" OF "A" + "B" AT 12 ANNUM BALANCE 5000000 FREQ Q
//     IRR "EQUITY" OF BALANCE 4800000 ACCRUAL_BASIS 4700000
//
// The first record of a name declares the IRR; later ones (of the deal file or of update files)
// only bring its current balance and accrual basis up to date.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Message texts.
extern const char CMO_MSG_IRR_NAME_EXPECTED[];     // "IRR name expected"
extern const char CMO_MSG_IRR_CLASS_NOT_DECLARED[]; // class name
extern const char CMO_MSG_IRR_TOO_MANY_BLOCKS[];   // the limit
extern const char CMO_MSG_IRR_RATE_NOT_STDVAR[];   // variable name, IRR name

// Parses an IRR record after its record word (see above).
void cm_pars_irr(cmop deal);

// The dispatcher's IRR handler: cm_pars_irr; returns 0, the record is done.
int cm_pars_irr_record(cmop deal, int32_t rectype);
