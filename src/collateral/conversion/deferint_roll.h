// DEFERINT CURAMT ROLL_FROM_ISSUE: the deferred interest a loan has accrued since its issue,
// found by running the loan through the calculator from issue to its current age.
#pragma once

#include "deal/record/deal.h"

struct cmpiserv;
struct cmpiserv_deferint;
struct pool;

// Runs the loan `pip` from its issue (without prepayments, defaults or callbacks) and sets
// `di->di_curamt` to the deferred interest accrued by its current age, restated on its current
// balance; 0 when a period of the run fails. The loan's terms are put back whichever way the
// run ends.
void cm_roll_deferint_from_issue(cmop deal, pool *pip, cmpiserv *serv, cmpiserv_deferint *di);
