// What the attributes phase of the pool completion asks of the collateral runs, built as far as
// the parser needs it: the days a pool's cash is reinvested before the payment date, and the
// additional servicing fee of a pool.
#pragma once

#include "deal/items/pools.h"
#include "deal/record/deal.h"

// Sets the deal's CASHFLOW REINVESTMENT setting (1 off, 5 on, 6 on with pools that wait
// different numbers of days) and, when it was given, the collateral runs' reinvestment state,
// which their set-up refines.
void cm_set_cf_reinv_mode(cmop deal, int8_t mode);

// The days the pool's cash earns reinvestment income before the deal's payment date, from the
// day its cash arrives: 0 while the deal's CASHFLOW REINVESTMENT setting is below 2; else the
// collateral runs' count. Without the collateral layer installed, "Cash day of loan <pnum>" or
// "Reinvestment days of loan <pnum>" "is not supported yet" (0 when that error comes back).
int32_t cm_pool_ndays_reinv_pool1(cmop deal, pool *pip);

// The same for cash arriving on `cash_day` (a pool's pay day); with `parent_anchor` the pool's
// pay date comes from the deal's anchor date for the pool's number.
int32_t cm_pool_ndays_reinv_from_day(cmop deal, pool *pip, int32_t cash_day,
                                     int32_t parent_anchor);

// The pool's additional servicing fee rate (percent): its group's master servicing and trustee
// fee rates, each when the deal has a fee record of that kind (MASTER_SERVICE_FEE, TRUSTEE_FEE),
// plus the loan's own MASTER_SERV and TRUSTEE rates; 0 when none applies.
double cm_addl_serv_fee(cmop deal, const pool *pip);
