// The checks of a pool once all of its records have been read, and the caller's pool callback
// that gives the pool its user-data word.
#pragma once

#include "deal/items/pools.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_CONTRIBUTED_CF[];     // "CONTRIBUTED_CF deal must use AMORT CONTR_CF ..."
extern const char CMO_MSG_BOTH_SCHEDULES[];     // "can't have both global and local amort ..."
extern const char CMO_MSG_MISSING_SCHEDULE[];   // "missing amort SCHEDULE for loan (%s)"

// Amortisation codes the checks test (index in pool_amort_namelist).
constexpr uint8_t CMO_AMORT_SCHEDULE = 3;
constexpr uint8_t CMO_AMORT_PMT_SCHEDULE = 5;
constexpr uint8_t CMO_AMORT_CONTR_CF = 8;

// In order: a CONTRIBUTED_CF deal's pools amortise by CONTR_CF; a SCHEDULE or PMT_SCHEDULE pool
// has exactly one of a deal-level (negative pi_noamort_mos) and a loan-level schedule; without a
// CPR record the deal's default prepayment history fills both histories; then the pool callback
// gives the pool its user-data word (not for the deal file of a REAL_COLLAT deal whose latest
// update was found, nor for a deal paid down as of its latest update). A word that changes
// releases the old one first.
void cm_check_parsed_pip(cmop deal, pool *pip, int new_pool, int cpr_seen);
