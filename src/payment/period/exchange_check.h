// The end-of-period check of MACR exchanges: both sides of every open MACR exchange must carry
// the same interest, principal and balance in the period, within the deal's EXCHANGE tolerance.
// A deal asks for the check by defining "#_DO_EXCHANGE_QA". The check changes no cash flow.
#pragma once

#include <vector>

#include "deal/record/deal.h"

struct cmo_exchange;

extern const char CMO_MSG_EXCHANGE_DO_QA[]; // "#_DO_EXCHANGE_QA"

// 1 when the deal asks for the exchange check (it defines "#_DO_EXCHANGE_QA").
int cm_exchange_check_on(cmop deal);

// The exchanges the check looks at, in order: the deal's exchange table, then the exchanges of
// the classes of the class list that combine classes (built on first request).
std::vector<cmo_exchange *> cm_check_exchanges(cmop deal);

// Compares the two sides of every open MACR exchange (end date 0 or after `curdate`) and raises
// each mismatch of at least the EXCHANGE tolerance as a skippable error of level 10 (12 in a
// child deal): "MACR EXCHANGE "L1" + "L2" = "R1" "interest" mismatch: ... <> ...". The check
// runs only when the error-check level is at least that level. Tranches of kind 2 count in the
// interest and principal sums but not in the balance sums.
void cm_check_exchange_cf(cmop deal);
