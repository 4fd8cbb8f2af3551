// The end of the period's default rule section: what the rules left in class accounts goes back
// into the deal's cash, blocks that still have a balance are cleaned up from what is left, blocks
// that pay less often than monthly and were paid principal in a month without interest are paid
// the interest that principal accrued, and the period's surplus and IRR steps run.
#pragma once

#include "deal/record/deal.h"

extern const char CMO_MSG_EXCHANGE_CASH_LEFT[]; // "EXCHANGE class \"%s\" has %.2f cash left"
extern const char CMO_MSG_UNDISTRIBUTED[];      // "FINI_PAYRULES: deal %.200s. $%.2f remains ..."
extern const char CMO_MSG_CLEANUP_OCCURS[];     // "FINI_PAYRULES: cleanup of $%.2f for %s occurs ..."
extern const char CMO_MSG_CLEANUP_WOULD[];      // "FINI_PAYRULES: cleanup of $%.2f for %s would ..."
extern const char CMO_MSG_COUPON_MISSING[];     // "FINI_PAYRULES:  %s missing \"pay: COUPON\", or ..."
extern const char CMO_MSG_NON_MONTHLY_INTEREST[]; // "Non_monthly %s paid $%.2f unscheduled princ, ..."

// Closes the default section of a payment-rule period (called after its last rule).
void fini_payrules(cmop deal);
