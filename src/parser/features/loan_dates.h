// Loan terms written either as a month count or as a yyyymmdd date: the reader of such a value,
// the conversion between a loan date and the month count the pool record keeps (both ways, by
// conversion kind), the mapping between a loan's own payment day and the deal's collateral pay
// day, and the roll-forward of a months-until-reset counter to the latest update.
//
// The month count of a date is measured from a reference date: at run time the latest update
// date ("latest cdu date"); while parsing the deal issue date ("deal issue") when the deal file
// itself is read and the deal is not built from generic instructions, else the date of the update
// file being read ("current cdu date").
#pragma once

#include <cstdint>

#include "deal/items/pools.h"
#include "deal/record/deal.h"

// Conversion kinds: what the month count measures.
constexpr int32_t CMO_LOAN_DATE_FROM_ISSUE = 0; // from the loan's issue (reference + age); >= 1
constexpr int32_t CMO_LOAN_DATE_INTRESET = 1;   // interest reset: reference + 1; >= 1
constexpr int32_t CMO_LOAN_DATE_PAYRESET = 2;   // payment reset; >= 0
constexpr int32_t CMO_LOAN_DATE_NO_PREFUND = 3; // from the reference, never shifted; >= 0
constexpr int32_t CMO_LOAN_DATE_DEAL_ISSUE = 4; // from the deal issue date; >= 1
constexpr int32_t CMO_LOAN_DATE_MATURITY = 5;   // from the reference (maturity-like); >= 0
constexpr int32_t CMO_LOAN_DATE_AGE = 6;        // backwards, the date to the reference; >= 0
constexpr int32_t CMO_LOAN_DATE_ORIGTERM = 7;   // as kind 0, counted from issue; >= 1

// Contexts of a conversion.
constexpr int32_t CMO_LOAN_DATE_RUN_TIME = 0;   // a query or writer after the parse
constexpr int32_t CMO_LOAN_DATE_PARSE = 1;      // an ordinary parse
constexpr int32_t CMO_LOAN_DATE_NO_DAY_FIX = 99; // a parse that keeps the date's day

// Bits of the deal's loan-date flags (cmo_collat_fields::loan_date_flags).
constexpr uint8_t CMO_LOAN_DATE_CONVERTED = 0x1; // a loan date was converted while parsing
constexpr uint8_t CMO_LOAN_DATE_HAS_INTRESET = 0x2; // an interest-reset date was given

// Message texts.
extern const char CMO_MSG_NO_LOAN_PARSED[];     // "For deal %.200s PARS_INT_OR_LOAN_DATE: ..."
extern const char CMO_MSG_INCORRECT_DATE[];     // "Incorrect date %d for loan %s"
extern const char CMO_MSG_DATE_RANGE[];         // "For deal %.200s loan %s date %ld %s can't ..."
extern const char CMO_MSG_DATE_RANGE_PREFUND[]; // " plus %d months prefund"
extern const char CMO_MSG_INTRESET_DAY[];       // "... day in INTRESET date %ld should match ..."
extern const char CMO_MSG_PAYRESET_DAY[];       // "... day in PAYRESET date %ld should match ..."

// The collateral pay date of the month in which a loan payment on `loan_day` falls: the date
// unchanged when the loan day is the collateral pay day; else the collateral pay day in the
// date's month, or in the next month when the loan day is later than the collateral pay day.
int32_t cmo_loandate_to_coll_paydate(const cmo *deal, int32_t date, int32_t loan_day);
// The inverse: the loan day of the previous month when it is later than the collateral pay day,
// else of the same month.
int32_t cm_coll_paydate_to_loandate(const cmo *deal, int32_t coll_paydate, int32_t loan_day);

// Converts a date to the month count of `kind` (to_months set) or a month count to a date. The
// prefund flag lets a prefunding loan's shift apply; use_paydates maps through the collateral
// pay dates instead of first-of-month dates; context is one of CMO_LOAN_DATE_RUN_TIME, _PARSE,
// _NO_DAY_FIX. A parse-time count below the kind's least is reported (FATAL); when the report
// comes back the computed count is returned.
int32_t cm_loan_date_convert(cmop deal, pool *pip, int32_t kind, int32_t value, int to_months,
                             int prefund, int use_paydates, int32_t context);

// Reads a month count or a date at the cursor and returns the month count of `kind`; *date_out
// (when given) gets the date written, else 0.
int32_t pars_int_or_loan_date(cmop deal, pool *pip, int32_t kind, int32_t *date_out);

// The level of the step-up and prefund redefinition checks: LIGHT while an update file dated
// more than twelve months before today is read, else SERIOUS.
int32_t cm_loan_update_check_level(const cmo *deal);

// The counter less the months from the deal's issue to the latest update file; with a positive
// period, whole periods are added until the counter is at least 1.
int32_t roll_down_ntill(const cmo *deal, int32_t counter, int32_t period);
