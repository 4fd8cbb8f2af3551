// The handlers of the servicing, calendar and penalty keywords of collateral lines: the
// prepayment penalties (YM_FLAG, PREPAY_FLAG, YM_FORMULA, PREPAY_LOCKOUT_WHEN, PREPAY_LIMIT),
// the servicing keywords (VAR_SCHEDCF, MASTER_SERV, TRUSTEE, ACCRUAL_LAG, LOANVAL,
// INIT_SURV_FACTOR), FREQ, DAYCOUNT, PAY_DAY and the loan-data lists (COMMERCIAL_OP,
// ASSET_INFO). The readers themselves are the loan feature parsers'; these handlers decide where
// each result goes and check order and repetition.
#pragma once

#include <cstdint>

#include "parser/collateral/pool_keyword_line.h"

// Message texts (the deal's name and the loan's first, where they have them).
extern const char CMO_MSG_DAYCOUNT_VECTOR_STAGE[]; // "... DAYCOUNT vector could not be combined with NEXTSTAGE"
extern const char CMO_MSG_DAYCOUNT_TWICE[];        // "For deal %.200s loan %s DAYCOUNT set twice "
extern const char CMO_MSG_PAY_DAY_NO_DETERM[];     // "For deal %.200s without explicit COLLAT_DETERMINATION_DAY ..."
extern const char CMO_MSG_PAY_DAY_TWICE[];         // "For deal %.200s loan %s PAY_DAY set twice "
extern const char CMO_MSG_PAY_DAY_TOO_LATE[];      // "For deal %.200s loan %s PAY_DAY set too late. ..."
extern const char CMO_MSG_INT_RESET_DAY_LATE[];    // "... INT_RESET_DAY must be used before ARM reset date syntax"
extern const char CMO_MSG_PAY_DAY_DELAY_RANGE[];  // "... PAY_DAY %d gives a payment delay outside 0 to 255 days"
extern const char CMO_MSG_COMMERCIAL_OP_TWICE[];   // "For deal %.200s loan %s duplicated COMMERCIAL_OP list"

// Bits of the deal's per-line date-conversion marks.
constexpr uint8_t CMO_LINE_LOAN_DATE_CONVERTED = 1;
constexpr uint8_t CMO_LINE_ARM_DATE_CONVERTED = 2;

void cm_kw_prepay_penalty(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_servicing(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_freq(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_daycount(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_pay_day(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_loandata_list(cmop deal, cm_pool_kw_line &l, int32_t code);
