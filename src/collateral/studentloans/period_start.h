// The period start of a student loan (the loan callback's period-start code), before the
// calculator works out the period's flows from the work record: the status in force, the
// benefit reductions earned, the gross rate, what the borrower pays in the status (interest,
// nothing, a level payment recast when the terms ask, a minimum payment, an income-based
// share), the interest deferred or capitalised, the special allowance accrued, the per-unit
// servicing fee, the interest lost to rate reductions, whether prepayments and defaults are
// allowed, and the loss severities of a guaranteed loan.
#pragma once

#include "collateral/studentloans/stl_work_state.h"

struct mb;
struct mb_work;
struct pool;

void cm_stl_curper_start(cmop deal, pool *pip, mb *mbp, mb_work *workp);
