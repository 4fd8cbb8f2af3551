// Two small structures of a collateral line: the step-up schedule of a loan (the months at which
// its rate steps up, by how much, and optionally its servicing fee), and the arrears of a loan
// (ARREARAGE ( CURBAL x CURPMT x ORIG_PI x REMTERM n )).
#pragma once

#include <cstdint>

#include "deal/items/pools.h"
#include "deal/items/stepup_schedule.h"
#include "deal/record/deal.h"

// The most steps a schedule keeps.
constexpr int32_t CMO_STEPUP_MAX_STEPS = 50;

// Message texts.
extern const char CMO_MSG_STEPUP_ORIGTERM[];  // "STEPUP term %d can't exceed loan's ORIG TERM %d"
extern const char CMO_MSG_STEPUP_MONOTONIC[]; // "STEPUP month must increase monotonically"
extern const char CMO_MSG_STEPUP_TOLERANCE[]; // "Pool %s's STEPUP increment (%f) exceeds ..."
extern const char CMO_MSG_STEPUP_LIMIT[];     // "STEPUP loans are currently limited to %d steps"

// The steps at the cursor (rate [SERV fee] month, joined by NEXTSTEP) into the record, whose
// earlier steps are released first (the record: deal/items/stepup_schedule.h).
void cm_pars_stepup_info(cmop deal, pool *pip, pi_stepup_info *info);

// The list after ARREARAGE into the loan's arrearage record (made on first use).
void cm_pars_arrearage_info(cmop deal, pool *pip);
