// What the attributes phase of the pool completion asks of the collateral runs, built as far as
// the parser needs it: the days a pool's cash is reinvested before the payment date, and the
// additional servicing fee of a pool.
#pragma once

#include "deal/items/pools.h"
#include "deal/record/deal.h"

// The days the pool's cash earns reinvestment income before the deal's payment date: 0 while the
// deal's CASHFLOW REINVESTMENT setting is below 2; with reinvestment on, "Reinvestment days of
// loan <pnum> is not supported yet" (0 when that error comes back).
int32_t cm_pool_ndays_reinv_pool1(cmop deal, pool *pip);

// The pool's additional servicing fee rate (percent): its group's master servicing and trustee
// fee rates, each when the deal has a fee record of that kind (MASTER_SERVICE_FEE, TRUSTEE_FEE),
// plus the loan's own MASTER_SERV and TRUSTEE rates; 0 when none applies.
double cm_addl_serv_fee(cmop deal, const pool *pip);
