// The small reporters that engine code calls instead of cm_errdie for the common faults: a bad
// tranche, block, class, schedule, argument-section, index or group number, a currency used
// without a deal currency. The wrappers raise inside the graded-check bracket
// (deal/errors/error_checking.h).
#pragma once

#include <cstdint>

#include "deal/record/deal.h"
#include "deal/errors/error_checking.h"

// ---- Entity wrappers ----
//
// Each writes its message with the number into the current message buffer. With a negative
// error-check level it returns 0 at once and raises nothing (the message stays in the buffer);
// otherwise it raises the message as a fatal error inside the graded-check bracket. Returns 0 when
// the error is taken by the deal's error trap. With a NULL deal the error is the fatal stop.

// "Bad tranche# %d "
int cm_tranche_errdieno(cmop deal, int32_t number);
// "Bad block# %d ", or for the payment-rule argument codes 9601..9633 "Bad use of %s keyword in
// a payment rule." with the keyword of that code.
int cm_block_errdieno(cmop deal, int32_t number);
// "Bad class# %d "
int cm_class_errdieno(cmop deal, int32_t number);
// "Bad schedule # %d.", and when the number exceeds the schedules parsed from the deal file
// "  Exceeds number of schedules parsed from CDI (%d)." with their count.
int cm_sched_errdieno(cmop deal, int32_t number);
// "Bad arg sect# %d " (payment-rule argument section)
int cm_argsect_errdieno(cmop deal, int32_t number);
// "Bad index# %d " (interest-rate index)
int cm_index_errdieno(cmop deal, int32_t number);
// "can't find GROUP# %d " (collateral group)
int cm_group_errdieno(cmop deal, int32_t number);

// ---- Other reporters ----

// Raises "Deal %.200s referenced a currency without specifying a DEAL_CURRENCY" with the deal
// name as a fatal error.
int cm_deal_currency_errdie(cmop deal);
