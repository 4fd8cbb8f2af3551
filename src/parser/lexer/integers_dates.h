// Whole numbers and dates of the deal language, and the error-check levels that decide which of
// the parser's checks are made for a deal. Dates come out as yyyymmdd integers from the forms
// YYYYMMDD, MM/YY, MM/YYYY, MM/DD/YY, MM/DD/YYYY, YYYY/MM/DD and DD-MON-YY(YY); a two-digit year
// y is 2000 + y for 0 to 70 and 1900 + y for 71 to 99.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// The named error-check levels (FATAL 0 ... EXPRNOISE 50), NULL-terminated, and their values.
extern const char *const cm_errchk_level_names[];
extern const int32_t cm_errchk_level_vals[];
// Month abbreviations: position 0 is "???", 1 to 12 are JAN to DEC; NULL-terminated.
extern const char *const cap_mons[];

// Results of pars_typint for a value that is not an integer.
constexpr int32_t CMO_TYPINT_EXPR = -9993;
constexpr int32_t CMO_TYPINT_DATE = -9992;
constexpr int32_t CMO_TYPINT_DOUBLE = -9991;

// The signed 32-bit integer at the cursor (a leading "(" reads a constant expression, rounded).
// Anything else, and a value outside 32 bits, is the syntax error "Expecting an integer".
int32_t pars_longint(cmop deal);
// The integer at the cursor, or one of the CMO_TYPINT_* kinds (cursor not moved at all).
int32_t pars_typint(cmop deal);
// The date at the cursor; its checks are made when the deal's level is at least `level`
// (0: always, 999: never). 0 when no date could be read and no error was raised.
int32_t pars_date_chk_errlevel(cmop deal, int32_t level);
// The month-year reader: the text (at the cursor) begins with the month; day 0 takes the deal's
// pay day. Returns the date, or -1.
int32_t pars_date_mon_yy(cmop deal, const char *text, int32_t day, int32_t level);
// The Y2K check of a year as written (below 1900) for recent deals, at level 1 and above.
void cm_pars_validate_yyyy(cmop deal, int32_t year);
