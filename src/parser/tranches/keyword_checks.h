// Two graded checks that several keyword parsers share: whether a keyword just matched is among
// those the caller allows in its context, and whether a business-day convention that needs the
// deal's own first-pay-date business day has it.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct pool;

// Message texts.
extern const char CMO_MSG_KEYWORD_NOT_ALLOWED[]; // deal, "loan" or "", loan name, keyword, suffix
extern const char CMO_MSG_PAYDD_BEFORE_LATEST[];        // "DEAL_CLOCK_INFO DEAL_FIRSTPAY_DATE ..."
extern const char CMO_MSG_PAYDD_REQUIRED[];             // the method's name

// 0 when the deal's check level is below `level` (no check made) or the code is among the
// allowed codes (ended by the first negative entry); else 1, after reporting the keyword (with
// the suffix) when `report` is set; a pool record given names the loan ("loan" and its pi_pnum).
int cmo_check_keyword_allowed(cmop deal, pool *pip, int32_t code, const char *keyword,
                              const int32_t *allowed, int32_t level, int report,
                              const char *suffix);

// The pay-day check of a business-day record whose method is not NONE: nothing when the deal
// clock has a first-pay-date business day of its own; else, at SERIOUS, such a record met in a
// deal file after the latest update date was set, and, at EXTENDED, a month-end method (MFEOM,
// PREV_EOM, EOM_NONE). The block is not read.
void cm_deal_clock_info_deal_paydd_businessdayp_qa(cmop deal, blkp block, const businessday *bd);
