// The checks of a pool once all of its records have been read, and the caller's pool callback
// that gives the pool its user-data word.
#pragma once

#include "deal/items/pools.h"
#include "deal/record/deal.h"
#include "parser/features/amortisation_terms.h"

extern const char CMO_MSG_CONTRIBUTED_CF[];     // "CONTRIBUTED_CF deal must use AMORT CONTR_CF ..."
extern const char CMO_MSG_BOTH_SCHEDULES[];     // "can't have both global and local amort ..."
extern const char CMO_MSG_MISSING_SCHEDULE[];   // "missing amort SCHEDULE for loan (%s)"
extern const char CMO_MSG_SCHED_ONE_PAYMENT[];  // "Amort schedule has only one payment, ..."
extern const char CMO_MSG_SCHED_IO_NOT_USED[];  // "Amort schedule has (%d) leading IO periods, ..."
extern const char CMO_MSG_SCHED_NO_IO[];        // "Amort schedule has no leading IO periods, ..."

extern const char CMO_MSG_DEFERINT_SCHED_MISSING[]; // "For loan %s DEFERINT_REPAY schedule missing"
extern const char CMO_MSG_DEFERINT_AMORT[];   // "For loan %s AMORT \"%s\" does not allow DEFERINT"

// In order: a CONTRIBUTED_CF deal's pools amortise by CONTR_CF; a SCHEDULE or PMT_SCHEDULE pool
// (or a schedule block under AMORT NONE) has exactly one of a deal-level (negative
// pi_noamort_mos) and a loan-level schedule, and a new REAL_COLLAT loan's loan-level schedule
// agrees with its AMORT NONE months (LIGHT); without a
// CPR record the deal's default prepayment history fills both histories; a DEFERINT record is
// checked (cm_check_parsed_pip_deferint); then the pool callback
// gives the pool its user-data word (not for the deal file of a REAL_COLLAT deal whose latest
// update was found, nor for a deal paid down as of its latest update). A word that changes
// releases the old one first.
void cm_check_parsed_pip(cmop deal, pool *pip, int new_pool, int cpr_seen);

// A DEFERINT record: REPAY SCHEDULE needs its schedule (fatal) and marks the servicing record;
// CURAMT ROLL_FROM_ISSUE needs a calculator run from the loan's issue (not built yet); every
// AMORT stage of the loan must be REGULAR, NONE or ZEROPMT (fatal).
void cm_check_parsed_pip_deferint(cmop deal, pool *pip, cmpiserv *serv, cmpiserv_deferint *di);
