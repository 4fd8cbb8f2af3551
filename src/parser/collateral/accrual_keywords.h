// The handlers of the accrual, payment-date and currency keywords of a collateral line:
// FIRST_ACCRUAL_DAYS, FIRSTN_ACCRUAL_DAYS and ACCRUAL_START_DATE (the pool's accrual section),
// FIRST_ACCRUEDINT_DAYS_AT_PRICING, NEXT_PAYDATE and FIRST_PAYDATE (kept on the line for the
// completion), ORIG_BALLOON, BUSINESS_CENTER (kept on the line), CURRENCY ... AT (a currency
// swap) and ACCRETED_FACTOR (the accreted balance of a zero-coupon asset).
#pragma once

#include <cstdint>

#include "parser/collateral/pool_keyword_line.h"

extern const char CMO_MSG_ACCRUAL_COMBINE[];      // "For deal %.200s loan %s: could not combine ..."
extern const char CMO_MSG_FIRSTN_DEAL_COMBINE[];  // "For deal %.200s loan %s: the combination ..."
extern const char CMO_MSG_PAYDATE_TWICE[];        // "For deal %.200s loan %s duplicated ..."
extern const char CMO_MSG_SWAP_RATE[];            // "Currency swap rate must be > 0."
extern const char CMO_MSG_ACCRETED_CDO_ONLY[];    // "ACCRETED_FACTOR can be used on zero ..."
extern const char CMO_MSG_ACCRETED_REMTERM[];     // "ACCRETED_BAL remterm can not be <= 0 (%s)"

// Accrual kinds of the loan attributes' accrual section.
constexpr double CMO_ACCRUAL_NONE = 0.0;
constexpr double CMO_ACCRUAL_FIRST_DAYS = 1.0;
constexpr double CMO_ACCRUAL_FIRST_DAYS_DEAL = 2.0;
constexpr double CMO_ACCRUAL_START_DATE = 3.0;
// The days of the first accrual periods that the section holds.
constexpr int32_t CMO_ACCRUAL_NDAYS = 13;
// The stand-in of a given 0 days, told apart from an absent value.
constexpr double CMO_GIVEN_ZERO = 1e-20;

void cm_kw_first_accrual_days(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_firstn_accrual_days(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_accrual_start_date(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_first_accruedint_days_at_pricing(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_next_paydate(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_orig_balloon(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_business_center(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_currency(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_accreted_factor(cmop deal, cm_pool_kw_line &l, int32_t code);
