// The CURR_EXCHANGE_RATE record: an exchange rate between two currencies that a deal or update
// file gives, kept in the deal's rate list of that file and announced to the environment's
// exchange-rate table.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Message texts.
extern const char CMO_MSG_FOREX_NO_SETTLEMENT[]; // "CURR_EXCHANGE_RATE needs the deal's ..."

// "CURR_EXCHANGE_RATE [FROM,TO] rate [WEIGHT n]" (grammar in docs/deal-language.md). The deal
// file's rate is dated by its settlement month, an update file's by its update date; update files
// other than the latest and the base one are passed over. Returns 0.
int cm_pars_curr_exchange_rate(cmop deal, int32_t rectype);
