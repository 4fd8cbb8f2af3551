// The number reader.
#include "parser/lexer/numbers.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "deal/threads/thread_access.h"
#include "parser/front/expr_wrappers.h"
#include "parser/lexer/parse_cursor.h"
#include "util/case_files.h"

namespace {

// Reads a number from the record text into a double and moves the cursor past it. The general
// reader sorts characters into classes through the tables built here and gathers integer part,
// decimals, exponent and sign. On a minus after integer digits it can hand the text to
// old_pars_dbl, which also knows 32nds. Both give a leading parenthesis to the expression
// evaluator and finish through one helper for percent, exponent and sign. The small readers at the
// end wrap pars_dbl for absent, non-negative or percent values.
constexpr char kInvalidNumberFmt[] = "Invalid floating-point number %s";
constexpr char kBadChar[] = "Bad character in number";
constexpr char kBadComma[] = "Bad comma thousands separator";
constexpr char kBadTerminator[] = "Bad terminator";
constexpr char kNoNumber[] = "No number entered";
constexpr char kBadPoint[] = "Illegal use of decimal point";
constexpr char kBadPower[] = "Bad power of 10 notation";
constexpr char kMix32nds[] = "Can't mix decimal point & 32nds";
constexpr char kPowerTooLarge[] = "Power-of-10 too large";
constexpr char kTooGreatPower[] = "Too great a power of 10";
constexpr char kTooMany32nds[] = "Too many 32nds digits";
constexpr char k32ndsTooLarge[] = "32nds too large";
constexpr char kIllegalNegative[] = "Illegal negative number";
constexpr int32_t kMaxExponent = 50;
constexpr int32_t kMaxDecimalPlace = CMO_MAX_DECIMAL_PLACE;
constexpr double kMaxValue = 1e50;


// Raises "Invalid floating-point number <reason>" at the start of the number.
// Returns (0) only when an error trap takes the error.
double number_error(cmop deal, char *start, const char *reason) {
  char msg[128];
  std::snprintf(msg, sizeof msg, kInvalidNumberFmt, reason);
  cm_errdie_with_syntax_at_msg(deal, start, msg);
  return 0.0;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A thousands separator is followed by exactly three digits.
bool thousands_group_follows(const char *comma) {
  // The tests run left to right and stop at the first non-digit, so a text ending early is not
  // read past its NUL.
  return is_digit(comma[1]) && is_digit(comma[2]) && is_digit(comma[3]) && !is_digit(comma[4]);
}

// A number written as a parenthesised constant expression, at the cursor.
double eval_bracketed(cmop deal, char *open) {
  // Clears the mode on leaving the function, also when an exception passes through. It sets 0
  // rather than the earlier value, so the mode does not survive a nested call.
  struct ModeOff {
    cmop deal;
    ~ModeOff() { deal->const_expr_mode = 0; }
  } mode_off{deal};
  if (!deal->const_expr_mode_off) deal->const_expr_mode = 1;
  deal->rec_cursor = open;
  const double value = cm_pars_eval_free_expr(deal);
  cm_pars_end_expr(deal);
  return value;
}

// Percent, exponent and sign applied to the value read.
double finish_value(cmop deal, char *start, double value, bool pct, bool expo, int32_t e,
                    bool expneg, bool minus) {
  if (pct) value /= 100.0;
  if (expo) {
    if (expneg) e = -e;
    // A tiny power quietly gives 0, while a large one is an error. The limit is divided by the
    // power before multiplying, so nothing overflows: 20E49 fails because 20 is above 1e50 / 1e49
    // = 10.
    if (e < -kMaxExponent) {
      value = 0.0;
    } else if (e > kMaxExponent) {
      return number_error(deal, start, kPowerTooLarge);
    } else if (e > 0 && value > kMaxValue / orvex_ipow(10.0, e)) {
      return number_error(deal, start, kTooGreatPower);
    } else {
      value *= orvex_ipow(10.0, e);
    }
  }
  return minus ? -value : value;
}

} // namespace

// Builds the tables; see their record for what each holds and why decimals3 changes no value.
cm_number_tables_t::cm_number_tables_t() {
  cm_init_char_types(ct);
  for (int c = 0; c < 256; ++c) {
    switch (ct[c]) {
    case CMO_CT_TERMINATOR: case CMO_CT_END: case CMO_CT_PLUS: case CMO_CT_OPEN:
      plain_end[c] = CMO_PLAIN_END_AT;
      break;
    case CMO_CT_BLANK: plain_end[c] = CMO_PLAIN_END_AFTER; break;
    case CMO_CT_PERCENT: plain_end[c] = CMO_PLAIN_END_PERCENT; break;
    // As in the general reader, a comma ends a number only after its decimal point; before it, the
    // comma may separate thousands.
    case CMO_CT_COMMA: plain_end[c] = CMO_PLAIN_END_AT_IF_POINT; break;
    default: plain_end[c] = CMO_PLAIN_NOT_END; break;
    }
  }
  negpow[0] = 1.0;
  for (int32_t k = 1; k <= CMO_MAX_DECIMAL_PLACE; ++k) negpow[k] = orvex_ipow(10.0, -k);
  // Adds the digits in the order the general reader does, skipping zeros as it does, so both get
  // the same sum: 125 gives 1 * negpow[1] + 2 * negpow[2] + 5 * negpow[3].
  for (int32_t v = 0; v < 1000; ++v) {
    const int32_t digits[3] = {v / 100, v / 10 % 10, v % 10};
    double dpart = 0.0;
    for (int32_t place = 1; place <= 3; ++place) {
      const int32_t d = digits[place - 1];
      if (d != 0) dpart += d * negpow[place];
    }
    decimals3[v] = dpart;
  }
}

void cm_init_char_types(uint16_t *t) {
  for (int c = 0; c < 256; ++c) t[c] = CMO_CT_OTHER;
  // A digit's class is its own value, so the reader's test for at most 9 both recognises the digit
  // and yields it; the other class codes must therefore lie above 9.
  for (int d = 0; d <= 9; ++d) t['0' + d] = static_cast<uint16_t>(d);
  t[' '] = t['\t'] = t['$'] = CMO_CT_BLANK;
  t['+'] = CMO_CT_PLUS;
  t['-'] = CMO_CT_MINUS;
  t['%'] = CMO_CT_PERCENT;
  t['('] = CMO_CT_OPEN;
  for (unsigned char c : {';', ')', '[', ']', '!', ':', '*', '/'}) t[c] = CMO_CT_TERMINATOR;
  t[0] = CMO_CT_END;
  t['.'] = CMO_CT_POINT;
  t['e'] = t['E'] = t['d'] = t['D'] = CMO_CT_EXPONENT;
  t[','] = CMO_CT_COMMA;
}

// The general reader, from the start of the number (past the blanks): every notation, every
// error. Out of line, so that pars_dbl inlines only the short path of the common numbers.
double cm_pars_dbl_general(cmop deal, char *const start) {
  const uint16_t *ct = cm_number_tables().ct;
  const double *negpow = cm_number_tables().negpow;
  char *p = start;
  bool minus = false, sign = false, digit = false, point = false, expo = false, expneg = false,
       pct = false;
  // The integer part is gathered exactly in a machine integer for its first 15 digits (any such
  // value is exact in a double too), then in double precision.
  uint64_t iexact = 0;
  int32_t idigits = 0;
  double ipart = 0.0, dpart = 0.0;
  int32_t place = 0, e = 0;
  // The leading integer digits, the common case, in a loop of their own.
  for (uint16_t t; (t = ct[static_cast<unsigned char>(*p)]) <= 9 && idigits < 15; ++p) {
    iexact = iexact * 10 + t;
    ++idigits;
    digit = true;
  }
  ipart = static_cast<double>(iexact);
  for (;;) {
    const uint16_t t = ct[static_cast<unsigned char>(*p)];
    if (t <= 9) {
      if (expo) {
        // Stops growing once it has six digits, so a long exponent cannot overflow; such values
        // are far beyond the limit of 50 anyway.
        if (e < 100000) e = e * 10 + t;
      } else if (point) {
        if (t != 0) {
          // Digits past the last table place are dropped but still counted, which keeps the index
          // inside negpow. In 1.05 the zero run brings place to 1, so the 5 counts at place 2.
          if (++place <= kMaxDecimalPlace) dpart += t * negpow[place];
        } else {
          // A run of zeros: what follows it is judged before the rules below.
          while (*p == '0') {
            ++place;
            ++p;
          }
          digit = true;
          // Only the message depends on this check: 1.50X is a bad terminator, where 1.5X is a bad
          // character. The continue returns to the loop with p already on the character after the
          // zeros.
          const char after = *p;
          if (std::isalpha(static_cast<unsigned char>(after)) &&
              ct[static_cast<unsigned char>(after)] != CMO_CT_EXPONENT)
            return number_error(deal, start, kBadTerminator);
          if (after == '.') return number_error(deal, start, kNoNumber);
          continue;
        }
      } else if (++idigits <= 15) {
        // Digits after a thousands comma arrive here, since the comma ends the fast loop: 1,234
        // takes the 1 there and 234 here. From the 16th digit on, the sum may round.
        iexact = iexact * 10 + t;
        ipart = static_cast<double>(iexact);
      } else {
        ipart = ipart * 10.0 + t;
      }
      if (!expo) digit = true;
      ++p;
      continue;
    }
    bool done = false;
    switch (t) {
    case CMO_CT_PLUS:
      if (expo) break;
      // A plus after the number has begun ends it with the cursor on the plus, so 1+2 reads as 1
      // and an expression can go on from there.
      if (digit || point || sign) {
        done = true;
        break;
      }
      sign = true;
      break;
    case CMO_CT_MINUS:
      if (expo) {
        expneg = true;
        break;
      }
      if (point) return number_error(deal, start, kMix32nds);
      if (!digit) {
        if (sign) {
          done = true;
          break;
        }
        sign = minus = true;
        break;
      }
      // With errchk_level 0 a minus after integer digits means 32nds, and the whole number is read
      // again from its start: 99-16 is 99.5. At other levels the minus ends the number, giving 99
      // with the cursor on the minus.
      if (cm_thread_get_cmoerrp(deal)->errchk_level == 0) {
        deal->rec_cursor = start;
        return old_pars_dbl(deal);
      }
      done = true;
      break;
    case CMO_CT_OPEN:
      if (p == start) return eval_bracketed(deal, p);
      done = true;
      break;
    case CMO_CT_POINT:
      if (point || expo) return number_error(deal, start, kBadPoint);
      point = true;
      break;
    case CMO_CT_EXPONENT:
      if (expo) return number_error(deal, start, kBadPower);
      expo = true;
      break;
    case CMO_CT_COMMA:
      if (point) {
        done = true;
        break;
      }
      // A comma before the point joins digits, so 100,200 reads as 100200 and 1,23 is an error.
      if (!thousands_group_follows(p)) return number_error(deal, start, kBadComma);
      break;
    case CMO_CT_PERCENT:
      pct = true;
      ++p;
      done = true;
      break;
    case CMO_CT_BLANK:
      ++p;
      done = true;
      break;
    case CMO_CT_TERMINATOR:
    case CMO_CT_END: done = true; break;
    default: return number_error(deal, start, kBadChar);
    }
    if (done) break;
    ++p;
  }
  if (!digit) return number_error(deal, start, kNoNumber);
  const double value = finish_value(deal, start, ipart + dpart, pct, expo, e, expneg, minus);
  // The errors raised in the loop return before this store. A power-of-10 error that is trapped
  // gives 0 and still moves the cursor past the number.
  deal->rec_cursor = p;
  return value;
}

double old_pars_dbl(cmop deal) {
  char *p = deal->rec_cursor;
  while (cm_is_blank(*p)) ++p;
  if (*p == '$') {
    ++p;
    while (cm_is_blank(*p)) ++p;
  }
  char *const start = p;
  // Unlike the general reader, a leading plus goes to the expression evaluator here too.
  if (*p == '(' || *p == '+') return eval_bracketed(deal, p);
  bool minus = false, digit = false, point = false, expo = false, expneg = false,
       exp_sign_fixed = false, pct = false, in32 = false, point32 = false;
  double ipart = 0.0, dpart = 0.0, n32 = 0.0;
  int32_t place = 0, place32 = 0, digits32 = 0, plus32 = 0, e = 0;
  bool decimal_digits = false; // digits after the decimal point
  bool trailing_zeros = false; // the decimal part ends in zeros so far
  for (;;) {
    const char c = *p;
    if (is_digit(c)) {
      const int d = c - '0';
      if (expo) {
        if (e < 100000) e = e * 10 + d;
        exp_sign_fixed = true;
      } else if (in32) {
        if (point32) {
          n32 += d * orvex_ipow(10.0, -(++place32));
        } else if (++digits32 <= 2) {
          n32 = n32 * 10 + d;
        } else if (digits32 == 3) {
          // A third digit counts eighths of a 32nd: 99-162 is 16 + 2/8 = 16.25 32nds, so
          // 99.5078125.
          n32 += d / 8.0;
        } else {
          return number_error(deal, start, kTooMany32nds);
        }
        digit = true;
      } else if (point) {
        if (++place <= kMaxDecimalPlace) dpart += d * orvex_ipow(10.0, -place);
        decimal_digits = true;
        // True only while the latest decimal digit is 0: 1.50 sets it and 1.505 clears it again.
        trailing_zeros = d == 0;
        digit = true;
      } else {
        ipart = ipart * 10.0 + d;
        digit = true;
      }
      ++p;
      continue;
    }
    if (trailing_zeros && !expo && c != 'E' && c != 'e' && c != 'D' && c != 'd') {
      // After trailing zeros of a decimal part anything else ends the number.
      if (c == '%') {
        pct = true;
        ++p;
      } else if (c == ' ' || c == '\t') {
        ++p;
      }
      break;
    }
    bool done = false;
    switch (c) {
    case '-':
      if (expo) {
        if (!exp_sign_fixed) expneg = exp_sign_fixed = true;
      } else if (point) {
        return number_error(deal, start, kMix32nds);
      } else if (digit && !in32) {
        in32 = true;
      } else if (!digit) {
        minus = true;
      } else {
        return number_error(deal, start, kBadChar);
      }
      break;
    case '+':
      if (expo) {
        exp_sign_fixed = true;
      } else if (in32) {
        // The first plus adds half a 32nd, the next a quarter, and so on: 99-16+ is 16.5 32nds.
        n32 += 1.0 / orvex_ipow(2.0, ++plus32);
      } else {
        minus = false;
      }
      break;
    case '.':
      if (point || point32 || expo) return number_error(deal, start, kBadPoint);
      if (in32)
        point32 = true;
      else
        point = true;
      break;
    case 'E': case 'e': case 'D': case 'd':
      if (expo) return number_error(deal, start, kBadPower);
      expo = true;
      break;
    case ',':
      if (point && !decimal_digits) {
        done = true;
        break;
      }
      // A comma after decimal digits is an error here, though 1.50, has already ended through the
      // trailing-zero rule.
      if (decimal_digits || !thousands_group_follows(p)) return number_error(deal, start, kBadComma);
      break;
    case '%':
      pct = true;
      ++p;
      done = true;
      break;
    case '\0': case ')': case '!': case ':': case ';': done = true; break;
    case ' ': case '\t':
      ++p;
      done = true;
      break;
    default: return number_error(deal, start, kBadChar);
    }
    if (done) break;
    ++p;
  }
  if (!digit) return number_error(deal, start, kNoNumber);
  // 32 or more 32nds would be a whole unit, so 99-32 is refused while 99-31+ passes.
  if (in32 && n32 >= 32.0) return number_error(deal, start, k32ndsTooLarge);
  const double value =
      finish_value(deal, start, ipart + dpart + n32 / 32.0, pct, expo, e, expneg, minus);
  deal->rec_cursor = p;
  return value;
}

double pars_dbl_noneg(cmop deal) {
  pars_skip_blanks(deal);
  char *const start = deal->rec_cursor;
  const double value = pars_dbl(deal);
  // Checked on the finished value, so a negative result of a bracketed expression is caught too.
  // If the error is trapped, the negative value is still returned.
  if (value < 0.0) cm_errdie_with_syntax_at_msg(deal, start, kIllegalNegative);
  return value;
}

double pars_dblna(cmop deal) {
  if (!pars_data_remains(deal)) return 0.0;
  // Missing data and NA both give 0, so the caller cannot tell them from a written 0.
  if (pars_maybe_len(deal, "NA")) return 0.0;
  return pars_dbl(deal);
}

double pars_dblna_collars(cmop deal) {
  const double value = pars_dblna(deal);
  if (pars_maybe_len(deal, "COLLARS")) {
    // The two numbers after COLLARS are read only to move the cursor past them.
    pars_dbl(deal);
    pars_dbl(deal);
  }
  return value;
}

// Expects a bare percent figure: 5 gives 0.05. A percent sign already divides by 100 in the
// reader, so it has to be blanked beforehand.
double pars_dbl_pctfrac(cmop deal) { return pars_dbl(deal) * 0.01; }

void pars_remove_pct_sign(cmop deal) {
  // Changes the record text itself, up to its end and not just in the next number. Blanks keep the
  // length, so pointers into the text stay valid.
  for (char *c = deal->rec_cursor; *c; ++c)
    if (*c == '%') *c = ' ';
}
