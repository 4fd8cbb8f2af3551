// What the attributes phase of the pool completion asks of the collateral runs, built as far as
// the parser needs it: the days a pool's cash is reinvested before the payment date, and the
// additional servicing fee of the pool's group.
#pragma once

#include "deal/items/pools.h"
#include "deal/record/deal.h"

// The days the pool's cash earns reinvestment income before the deal's payment date: 0 while the
// deal's CASHFLOW REINVESTMENT setting is below 2; with reinvestment on, "Reinvestment days of
// loan <pnum> is not supported yet" (0 when that error comes back).
int32_t cm_pool_ndays_reinv_pool1(cmop deal, pool *pip);

// The additional servicing fee rate of the pool's group (master-trust fees); groups carry no
// such fees yet, so 0.
double cm_addl_serv_fee(cmop deal, const pool *pip);
