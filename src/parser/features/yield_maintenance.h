// The prepayment restrictions of a loan as its collateral line writes them: the penalty schedule
// (YM_FLAG, PREPAY_FLAG) and the penalty, lock-out and limit formulas (YM_FORMULA,
// PREPAY_LOCKOUT_WHEN, PREPAY_LIMIT), read into the loan's `ymp` record. A schedule is a scenario
// vector of percentages and restriction words, one element per loan period:
//   YM_FLAG 3 FOR 12 YM FOR 24 0        3 % for twelve periods, yield maintenance for 24, free
//   YM_FLAG LOCKOUT FOR 6 MAX_YM_OR_1 FOR 12 NONE
// MAX_YM_OR_p, MIN_YM_OR_p and ORIGBAL_p carry their percentage p in the same word.
#pragma once

#include <cstdint>

#include "deal/items/pools.h"
#include "deal/record/deal.h"

// Message texts.
extern const char CMO_MSG_YM_BAD_KEYWORD[];    // "For deal %.200s loan %s  Bad YM_FLAG/PREPAY_FLAG keyword."
extern const char CMO_MSG_YM_NO_SCENARIO[];    // "For deal %.200s loan %s  scenario should follow after YM_FLAG/PREPAY_FLAG keyword"
extern const char CMO_MSG_YM_TWICE[];          // "For deal %.200s loan %s YM_FLAG/PREPAY_FLAG defined twice "
extern const char CMO_MSG_YM_NEGATIVE[];       // "Prepay penalty has negative value %f.  Should be positive. "
extern const char CMO_MSG_YM_BAD_PACKED[];     // "Internal error: bad OCMOPREPAY_xxx"

// The restriction words of a schedule and the values they stand for (NULL-terminated).
extern const char *const cmo_ym_keywords[];
extern const int32_t cmo_ym_keyword_vals[];

// Reads the item of the keyword of that code (YM_FLAG, PREPAY_FLAG, YM_FORMULA,
// PREPAY_LOCKOUT_WHEN, PREPAY_LIMIT; the keyword consumed) into the loan's record, made on first
// use, and raises the horizon of the loan's group by its schedule.
void cm_pars_yieldmaint(cmop deal, pool *pip, int32_t code);
