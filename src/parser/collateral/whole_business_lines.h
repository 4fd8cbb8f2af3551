// W lines: whole-business assets, whose cash flows come from formulas rather than from an
// amortising loan: a current value (CURVAL), income items (formulas, or chains of leases),
// expense items and a liquidation value (LIQVAL). The line presets the pool record, reads its
// positional fields (factor, original balance, remaining term, age, original term), then
// alternates between a few pool keywords and the whole-business items, and ends with the pool
// keywords of the rest of the line and the completion. The records are in
// deal/items/whole_business.h.
#pragma once

#include <cstdint>

#include "deal/items/pools.h"
#include "deal/items/whole_business.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_WB_WALA_TWICE[];
extern const char CMO_MSG_WB_PIP_CHANGED[];
extern const char CMO_MSG_WB_EXPR_TWICE[];
extern const char CMO_MSG_WB_FORMULA_PARENS[];
extern const char CMO_MSG_LEASE_ORIGTERM_NEGATIVE[];
extern const char CMO_MSG_LEASE_OFFTERM_NEGATIVE[];
extern const char CMO_MSG_LEASE_CURPMT_NEGATIVE[];
extern const char CMO_MSG_LEASE_PMTCALC_PERIOD_NEGATIVE[];
extern const char CMO_MSG_LEASE_MISSING_REMTERM[];
extern const char CMO_MSG_LEASE_MISSING_CURPMT[];
extern const char CMO_MSG_LEASE_MISSING_ORIGTERM[];
extern const char CMO_MSG_LEASE_MISSING_PMTCALC[];
extern const char CMO_MSG_LEASE_PMTCALC_DIVIDER[];

// The rest of a W line (after its identifier) into the pool record; `level` is the line's
// late-or-twice level, `prev_pip` the record before an update line (NULL for a new one).
void cm_pars_whole_business_asset(cmop deal, pool **pipp, int32_t level, int is_new,
                                  pool *prev_pip);
// One INCOME item (the keyword consumed), appended to the income list.
void cm_pars_piwb_income(cmop deal, pool *pip, piwb *wb);
// One parenthesised lease, appended to the lease list at `head`.
void cm_pars_piwb_lease(cmop deal, pool *pip, piwb *wb, piwb_lease **head);
// One EXPENSE item (the keyword consumed), appended to the expense list.
void cm_pars_piwb_expense(cmop deal, pool *pip, piwb *wb);
// The checks of a lease list (all fatal): the current lease needs its remaining term and a
// payment or payment formula; a next lease (and a single lease) its original term, a payment
// formula, and a payment-calculation period that divides the original term.
void cm_QA_lease_list(cmop deal, pool *pip, piwb *wb, piwb_lease *first);
