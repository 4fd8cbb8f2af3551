// The integer and date readers.
#include "parser/lexer/integers_dates.h"

#include <cctype>
#include <cstdint>
#include <cstring>

#include "clock/deal_clock.h"
#include "deal/errors/graded_errors.h"
#include "deal/threads/thread_access.h"
#include "parser/front/expr_wrappers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/lexer/deal_age.h"
#include "util/calendar.h"

// Position i here pairs with position i of cm_errchk_level_vals, so a level is added to or removed
// from both at the same place; EXTENDED at position 4 goes with 12.
const char *const cm_errchk_level_names[] = {"FATAL",    "SERIOUS", "SCRIPT",    "MODERATE",
                                             "EXTENDED", "LIGHT",   "EXPRNOISE", nullptr};
const int32_t cm_errchk_level_vals[] = {0, 1, 8, 10, 12, 20, 50};

const char *const cap_mons[] = {"???", "JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL",
                                "AUG", "SEP", "OCT", "NOV", "DEC", nullptr};

namespace {

constexpr char kExpectingInteger[] = "Expecting an integer";
constexpr char kExpectingTyped[] = "Expecting an integer, date, double, or expr";
constexpr char kExpectingDate[] = "Expecting a date value";
constexpr char kDatePrefix[] = "Expecting a date value: ";
constexpr char kBadMonthFmt[] = "%s dd-MON-YY style date has bad Month";
constexpr char kMissingYearFmt[] = "%s dd-MON-YY style is missing year";
constexpr char kStrangeYearFmt[] = "%s dd-MON-YY style strange year";
constexpr char kY2k[] = "Bad YYYY year value (Y2K consideration)";
constexpr int64_t kInt32Limit = 2147483648LL; // magnitude of the most negative 32-bit value
constexpr int32_t kTypintDateFloor = 32000;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int32_t level_of(cmop deal) { return cm_thread_get_cmoerrp(deal)->errchk_level; }

// The slash is in this set because slash dates are read piece by piece with pars_longint: in
// 12/31/99 the 31 has to end at the second slash.
bool longint_terminator(char c) {
  switch (c) {
  case '\0': case '\t': case ' ': case '"': case '!': case '%': case ')': case ',': case '/':
  case ':': case ';': case '[': case ']':
    return true;
  default: return false;
  }
}

bool typint_end(char c) {
  switch (c) {
  case '\0': case '\t': case ' ': case '!': case '%': case ')': case ',': case ';': return true;
  default: return false;
  }
}

// Reads decimal digits at p (moving it); false when the value leaves `limit`.
bool read_digits(char *&p, int64_t limit, int64_t *value) {
  int64_t v = 0;
  bool fits = true;
  while (is_digit(*p)) {
    v = v * 10 + (*p - '0');
    if (v > limit) {
      fits = false;
      // Holding the value at the limit keeps the next multiplication inside 64 bits however long
      // the digit string is, while p still passes every digit. A value equal to the limit counts
      // as fitting, so callers test for 2147483648 themselves.
      v = limit;
    }
    ++p;
  }
  *value = v;
  return fits;
}

// The month (1 to 12) whose abbreviation begins the text, else 0.
int32_t month_at(const char *text) {
  for (int32_t m = 1; m <= 12; ++m)
    if (std::strncmp(text, cap_mons[m], 3) == 0) return m;
  return 0;
}

// The 0 lets a reader return this call directly as its result when the error routine comes back.
int32_t syntax_error(cmop deal, char *at, const char *message) {
  cm_errdie_with_syntax_at_msg(deal, at, message);
  return 0;
}

// The date reader's result: one that could not be read gives 0 with the cursor back at
// the start; an invalid one is an error when the check applies, else returned as read.
int32_t finish_date(cmop deal, char *start, int32_t r, bool applies) {
  if (r < 0) {
    deal->rec_cursor = start;
    return 0;
  }
  if (valid_yyyymmdd(r)) return r;
  if (applies) syntax_error(deal, start, kExpectingDate);
  return r;
}

// Slash notation with the cursor after the first "/": MM/YY(YY), MM/DD/YY(YY) or YYYY/MM/DD.
int32_t slash_date(cmop deal, char *start, int32_t n, bool applies) {
  const int32_t a = pars_longint(deal);
  int32_t year, month, day = 1;
  if (*deal->rec_cursor == '/') {
    ++deal->rec_cursor;
    const int32_t b = pars_longint(deal);
    // A first number of 100 or more can only be a year: 2004/03/15 gives year 2004, month 3, day
    // 15, while 03/15/04 takes the month first.
    if (n >= 100) {
      year = n, month = a, day = b;
    } else {
      month = n, day = a, year = b;
    }
  } else {
    month = n, year = a;
  }
  cm_pars_validate_yyyy(deal, year);
  // Years below 100 skip the range test because they are two-digit forms that the conversion
  // expands; written-out years must lie in 1970 to 2199.
  if (day < 1 || day > 31 || month < 1 || month > 12 ||
      (year >= 100 && (year < 1970 || year > 2199))) {
    // A date that fails the check is an error whenever the check applies.
    if (applies) syntax_error(deal, start, kExpectingDate);
    // The -1 makes finish_date put the cursor back at the start and answer 0.
    return finish_date(deal, start, -1, applies);
  }
  return conv_y_m_d_to_yyyymmdd(year, month, day);
}

// The fast form YYYYMMDD at p: 19, 20 or 21, two year digits, a month 01-12, a day 01-31.
bool fast_form(const char *p, int32_t *date) {
  // The loop stops at the first character that is not a digit, the final NUL included, so a short
  // text is never read past its end.
  for (int i = 0; i < 8; ++i)
    if (!is_digit(p[i])) return false;
  const int32_t century = (p[0] - '0') * 10 + (p[1] - '0');
  if (century < 19 || century > 21) return false;
  const int32_t month = (p[4] - '0') * 10 + (p[5] - '0');
  if (month < 1 || month > 12) return false;
  if (p[6] > '3') return false;
  const int32_t day = (p[6] - '0') * 10 + (p[7] - '0');
  if (day < 1 || day > 31) return false;
  *date = century * 1000000 + ((p[2] - '0') * 10 + (p[3] - '0')) * 10000 + month * 100 + day;
  return true;
}

} // namespace

int32_t pars_longint(cmop deal) {
  pars_skip_blanks(deal);
  char *const start = deal->rec_cursor;
  char *p = start;
  int64_t sign = 1;
  if (*p == '-') {
    sign = -1;
    ++p;
  }
  // Only a bracket in first place opens an expression. After a minus p has moved on, so "-("
  // reaches the digit reader, where "(" is no terminator and the syntax error follows.
  if (*p == '(' && p == start) {
    const double value = cm_pars_eval_free_expr(deal);
    // Adding a half and cutting off the fraction in the cast rounds the value: 2.6 becomes 3.1 and
    // then 3.
    const double rounded = value + 0.5;
    // The range test is written as a negated "inside" test so that a NaN, which fails every
    // comparison, is also refused before the cast.
    if (!(rounded > -static_cast<double>(kInt32Limit) - 1.0 &&
          rounded < static_cast<double>(kInt32Limit)))
      return syntax_error(deal, start, kExpectingInteger);
    cm_pars_end_expr(deal);
    return static_cast<int32_t>(rounded);
  }
  int64_t value = 0;
  const bool fits = read_digits(p, kInt32Limit, &value);
  // 2147483648 is accepted only with a minus sign, as the lowest 32-bit value. Digits must run up
  // to a terminator, so 12A is an error and not 12; on success the cursor stays on the terminator.
  if (p == start || !longint_terminator(*p) || !fits || (sign > 0 && value == kInt32Limit))
    return syntax_error(deal, start, kExpectingInteger);
  deal->rec_cursor = p;
  return static_cast<int32_t>(sign * value);
}

int32_t pars_typint(cmop deal) {
  // A local pointer does the scanning, since the cursor may move only when a plain integer is
  // returned; for the other kinds the caller rereads the text from the same place with the
  // matching reader.
  char *p = deal->rec_cursor;
  while (cm_is_blank(*p)) ++p;
  char *const start = p;
  int64_t value = 0;
  const bool fits = read_digits(p, kInt32Limit, &value);
  const bool digits = p != start;
  const char c = *p;
  // A bracket or plus sign means an expression only when no digits came before it; after digits it
  // just ends the integer, as in 12+3, which gives 12.
  if ((c == '(' || c == '+') && !digits) return CMO_TYPINT_EXPR;
  if (c == '/') return CMO_TYPINT_DATE;
  if (c == '-') {
    // 15-MAR is a date because a month name follows the dash; in 15-3 the dash ends the integer
    // and 15 is returned.
    if (month_at(p + 1)) return CMO_TYPINT_DATE;
  } else if (c == '.') {
    return CMO_TYPINT_DOUBLE;
  } else if (!(typint_end(c) || c == '(' || c == '+') || !digits || !fits ||
             value == kInt32Limit) {
    return syntax_error(deal, start, kExpectingTyped);
  }
  // Eight digits such as 20040315 are taken for a date when the calendar accepts them; numbers up
  // to 32000 are never tried as one.
  if (value > kTypintDateFloor && valid_yyyymmdd(static_cast<int32_t>(value)))
    return CMO_TYPINT_DATE;
  deal->rec_cursor = p;
  return static_cast<int32_t>(value);
}

int32_t pars_date_chk_errlevel(cmop deal, int32_t level) {
  // Whether the checks apply is settled once here; the readers below either raise an error or
  // quietly hand back what they read.
  const bool applies = level_of(deal) >= level;
  char *p = deal->rec_cursor;
  if (*p == ' ' || *p == '\t')
    while (cm_is_blank(*p)) ++p;
  char *const start = p;
  deal->rec_cursor = p;
  int32_t date = 0;
  // The eight-digit form is tried first and bypasses finish_date, so its result is returned as
  // read. Any other text goes through the character loop below.
  if (fast_form(p, &date)) {
    if (date / 10000 < 1970 && applies) syntax_error(deal, start, kExpectingDate);
    // A letter straight after the eight digits is an error only from level EXTENDED up, and only
    // when the caller's own level applies too.
    if (level_of(deal) >= CMO_ERRCHK_EXTENDED && applies &&
        std::isalpha(static_cast<unsigned char>(p[8])))
      syntax_error(deal, start, kExpectingDate);
    deal->rec_cursor = p + 8;
    return date;
  }
  int64_t n = 0;
  for (;;) {
    const char c = *p;
    if (is_digit(c)) {
      // Accumulation stops once n reaches 100000000000, so a long run of digits cannot overflow 64
      // bits; the remaining digits are still passed over.
      if (n < 100000000000LL) n = n * 10 + (c - '0');
      ++p;
      continue;
    }
    if (c == ';' || c == '\0' || c == ')' || c == ',' || c == '!') break;
    if (c == ' ' || c == '\t') {
      // Blanks before the number are skipped, and a blank after a nonzero number ends it.
      if (n != 0) break;
      ++p;
      continue;
    }
    if (c == '/') {
      deal->rec_cursor = p + 1;
      return slash_date(deal, start, static_cast<int32_t>(n), applies);
    }
    if (c == '-') {
      // The number before the dash is the day: for 15-MAR-04, n is 15 and the month reader starts
      // at MAR.
      deal->rec_cursor = p + 1;
      return finish_date(
          deal, start, pars_date_mon_yy(deal, deal->rec_cursor, static_cast<int32_t>(n), level),
          applies);
    }
    if (p == start && std::isalpha(static_cast<unsigned char>(c)) &&
        std::isalpha(static_cast<unsigned char>(p[1]))) {
      // A token that begins with a month name (or INIT): a month-year date without a day.
      deal->rec_cursor = p;
      return finish_date(deal, start, pars_date_mon_yy(deal, p, 0, level), applies);
    }
    if (applies) syntax_error(deal, start, kExpectingDate);
    return finish_date(deal, start, -1, applies);
  }
  deal->rec_cursor = p;
  // Clamping keeps the cast in range, and INT32_MAX is no calendar date, so finish_date treats an
  // oversized number as invalid.
  const int32_t r = n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
  return finish_date(deal, start, r, applies);
}

int32_t pars_date_mon_yy(cmop deal, const char *text, int32_t day, int32_t level) {
  if (day == 0) {
    // The pay day is asked for only when the deal has blocks. Without a positive one, a date
    // lacking its day cannot be completed and -1 is returned.
    const int32_t payday = deal->items.cmo_blkp_list ? cm_get_deal_paydd(deal, deal->curper) : 0;
    if (payday > 0) {
      day = payday;
    } else {
      cm_graded_errdief(deal, level, "%s %s", kDatePrefix, text);
      return -1;
    }
  }
  // INIT stands for the dated date of the first block in the list and carries no year, so the
  // whole token is skipped.
  if (std::strncmp(text, "INIT", 4) == 0 && deal->items.cmo_blkp_list) {
    skip_past_end_of_tkn(deal);
    return deal->items.cmo_blkp_list->blk_dated_date;
  }
  const int32_t month = month_at(text);
  if (month == 0) {
    cm_graded_errdief(deal, level, kBadMonthFmt, kDatePrefix);
    return -1;
  }
  // Only three letters identify the month; the rest of the word is skipped up to the next dash, so
  // MARCH-04 reads like MAR-04.
  const char *q = text + 3;
  while (*q && *q != '-') ++q;
  if (!*q) {
    cm_graded_errdief(deal, level, kMissingYearFmt, kDatePrefix);
    return -1;
  }
  // The cursor is set from text, so text must point into the deal's own buffer. pars_longint then
  // reads the year from just after the dash.
  deal->rec_cursor = const_cast<char *>(q + 1);
  const int32_t year = pars_longint(deal);
  cm_pars_validate_yyyy(deal, year);
  const int32_t date = conv_y_m_d_to_yyyymmdd(year, month, day);
  // A day that the month does not have fails here too, so 31-FEB-04 is reported with the year
  // message.
  if (valid_yyyymmdd(date)) return date;
  cm_graded_errdief(deal, level, kStrangeYearFmt, kDatePrefix);
  return -1;
}

void cm_pars_validate_yyyy(cmop deal, int32_t year) {
  // The year is tested as written, before two-digit years are expanded: 04 and 99 are both caught,
  // 2004 passes.
  if (level_of(deal) < CMO_ERRCHK_SERIOUS || year >= 1900) return;
  if (cm_recent_deal(deal, 19990414)) cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, "%s", kY2k);
}
