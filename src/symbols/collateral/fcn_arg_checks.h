// Checks that the expression parser and the function dispatchers share: that a collateral
// symbol is used only once the collateral exists and not inside a COLLAT SUM variable, the
// month-lag codes of LAGMON arguments, and whether the parser is inside the arguments of LOAN.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"
#include "util/export.h"

extern const char CMO_MSG_COLLAT_NOT_PARSED[];
extern const char CMO_MSG_IN_COLLAT_SUM[];

// Lag codes: a lag of 0 to 499 months is 9001 + lag; a negative lag is 9001 + 499 - lag.
constexpr int32_t CMO_LAGMON_BASE = 9001;

// 1 when the caller is to give its neutral value without evaluating (the collateral does not
// exist yet while the original notional balances are computed), else 0. `code` of 1 or more is
// a system symbol's number, 0 or less a function's number negated; with `check_sum` set a use
// inside a COLLAT SUM variable is reported at MODERATE.
int32_t cmsymbl_collat_check(cmop deal, int32_t code, int32_t check_sum);
int32_t cm_encode_lagmon(cmop deal, int32_t lag);
int32_t cm_decode_lagmon(cmop deal, int32_t code);
// 1 while the parser reads the arguments of LOAN (function number 1), else 0; for the host.
ORVEX_EXPORT int32_t cm_in_loan_function(cmop deal);
