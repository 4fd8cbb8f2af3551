// The check that a loan formula (a penalty, lock-out, limit, balance-reduction or payment formula
// of a collateral line) makes no reference it may not make: a collateral define-variable ("#"
// name) or an excluded pool attribute used through LOAN().
#pragma once

#include "deal/items/pools.h"
#include "deal/record/deal.h"
#include "expr/parseval.h"
#include "symbols/functions/deal_callbacks.h"

// Message texts: the name, the keyword and the loan's identifier.
extern const char CMO_MSG_LOAN_FORMULA_COLLAT_VAR[]; // "DEFINE COLLAT %s should not be referred to in %s formula for loan %s"
extern const char CMO_MSG_LOAN_FORMULA_LOAN_ATTR[];  // "LOAN(\"%s\") should not be referred to in %s formula for loan %s"

// At MODERATE and above: scans the formula for the first reference it may not make (a
// collateral define-variable, or a pool attribute of the `barred` names, CMO_BARRED_*, read
// through LOAN, POOL or ASSET) and reports it at MODERATE, naming the keyword. The scan is check
// class 3 of the formula checks.
void cm_check_loan_formula_refs(cmop deal, exprp expr, const char *keyword, const pool *pip,
                                int32_t barred);

// Reads a loan formula at the cursor (prepared, folded unless the deal forbids it) and its end.
exprp cm_pars_loan_formula(cmop deal);
