// Forbearance and deferred interest of a loan. FORBEARANCE_AMOUNT gives the amounts the borrower
// does not pay for now, each treated as a loss (AS_LOSS) or as a balance that bears no principal
// (AS_NONPBAL); DEFERINT ( ... ) gives the terms of interest that accrues now and is repaid
// later. Both are kept on the loan's servicing record.
#pragma once

#include <cstdint>

#include "deal/items/pools.h"
#include "deal/record/deal.h"

// Treatments of a forbearance amount.
constexpr uint8_t CMO_FORB_NONE = 0;
constexpr uint8_t CMO_FORB_AS_LOSS = 1;
constexpr uint8_t CMO_FORB_AS_NONPBAL = 2;
constexpr uint8_t CMO_FORB_MIXED = 3;

// DEFERINT values.
constexpr int32_t CMO_DEFERINT_KIND = 2;
constexpr double CMO_DEFERINT_ROLL_FROM_ISSUE = -1.0;
constexpr int32_t CMO_DEFERINT_SACTERM_FULL = 9999;

// Message texts.
extern const char CMO_MSG_FORB_NO_LOSS[];         // "deal without loss can't have FORBEARANCE_AMOUNT"
extern const char CMO_MSG_FORB_NEGATIVE[];        // "asset %s has negative FORBEARANCE_AMOUNT (%.2f)"
extern const char CMO_MSG_FORB_NO_DEFAULT_AMT[];  // "asset %s has FORBEARANCE_AMOUNT (%.2f), but ..."
extern const char CMO_MSG_FORB_NO_DEFAULT[];      // "asset %s has FORBEARANCE_AMOUNT, but TREAT_..."
extern const char CMO_MSG_FORB_MISSING_METHOD[];  // "asset %s has FORBEARANCE_AMOUNT, but missing ..."
extern const char CMO_MSG_FORB_NEED_SPACE[];      // "Need a space before %.20s "
extern const char CMO_MSG_FORB_ADDL_EXPECTED[];   // "ADDL_FORBEARANCE_METHOD AS_LOSS|AS_NONPBAL ..."
extern const char CMO_MSG_FORB_MUST_EXPLICIT[];   // "must have explicit ADDL_FORBEARANCE_METHOD ..."
extern const char CMO_MSG_DEFERINT_NEGATIVE[];    // "DEFERINT CURAMT can't be negative (%.2f)"

// The amounts and methods after FORBEARANCE_AMOUNT.
void cm_pars_forb_amount(cmop deal, pool *pip);
// "(" terms ")" after DEFERINT.
void cm_pars_loan_deferint(cmop deal, pool *pip);
