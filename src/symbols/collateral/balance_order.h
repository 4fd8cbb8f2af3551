// The balance order of a LOAN(), POOL() or ASSET() term for the formula checker: 1 for a
// symbol that is an amount scaling with the size of the collateral, 0 for a rate, term, count,
// flag or other plain number.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"
#include "expr/parseval.h"

struct cm_fcn_exp_call;

// `code` is the symbol's index; `args` the values after it (the first names the loan-data item
// of COMMERCIAL_OP and ASSET_INFO). Gives 0.0 or 1.0.
double EVAL_BO_cmo_eval_pool_symnames(cmop deal, exprp expr, int32_t fcncode,
                                      int32_t contributed, int32_t code, const double *args);

// The balance-order twin of the LOAN, POOL and ASSET members of the general family.
double cm_loan_dry_member(const cm_fcn_exp_call &c);
