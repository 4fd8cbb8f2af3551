// The MAKE_WHOLE_AMT record: a named make-whole definition of the deal file, with the block it
// applies to, its end date, cash-flow type, schedule and discounting.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Message texts.
extern const char CMO_MSG_MWA_TWICE[];         // "MAKE_WHOLE_AMT %s declared twice"
extern const char CMO_MSG_MWA_CF_TYPE[];       // "MAKE_WHOLE_AMT %s: CF_TYPE %d must be ..."
extern const char CMO_MSG_MWA_NO_DISC_TYPE[];  // "MAKE_WHOLE_AMT %s: DISC_TYPE missing"

// "MAKE_WHOLE_AMT "name" ON block keyword value ..." (grammar in docs/deal-language.md): a new
// definition appended after the deal's others with the next number. A default definition
// derived earlier for the name is filled in place. Returns 0.
int cm_pars_make_whole_amt(cmop deal, int32_t rectype);
