// The collateral members of the general function family: LOAN, POOL, ASSET and COLL, and CURMONTH read in a collateral expression (the loan's own month).
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct cm_fcn_exp_call;

// The general-family members LOAN, POOL and ASSET (the pool symbols) and COLL (the group
// values), after the family's argument and collateral-context checks.
double cm_loan_member(const cm_fcn_exp_call &c);
double cm_coll_member(const cm_fcn_exp_call &c);
// For CURMONTH while the deal has a current pool record: true with the loan month in *out.
bool cm_collateral_symbol_value(void *cbarg, cmop deal, int32_t symno, double *out);
