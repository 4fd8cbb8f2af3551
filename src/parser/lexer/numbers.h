// Floating-point numbers of the deal language (`pars_dbl` and its variants) and the values that
// may be written either as a number or as a parenthesised expression. A number may carry a sign,
// thousands separators, a decimal part, a power-of-ten exponent, a trailing percent sign, a
// leading currency sign, or be a parenthesised constant expression; at error-check level 0 the
// older price notation in 32nds is read too (99-16 is 99.5, 99-16+ is 99.515625).
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Classes of the number reader's table (digits are their own value, 0 to 9).
enum : uint16_t {
  CMO_CT_OTHER = 16,
  CMO_CT_PLUS = 32,
  CMO_CT_MINUS = 64,
  CMO_CT_PERCENT = 128,
  CMO_CT_OPEN = 256,
  CMO_CT_TERMINATOR = 512,
  CMO_CT_BLANK = 1024, // space, TAB, "$"
  CMO_CT_END = 2048,   // NUL
  CMO_CT_POINT = 4096,
  CMO_CT_EXPONENT = 8192,
  CMO_CT_COMMA = 16384,
};

// Fills the 256-entry class table.
void cm_init_char_types(uint16_t *table);

// Decimal places that the number reader counts; digits beyond them are ignored.
constexpr int32_t CMO_MAX_DECIMAL_PLACE = 255;

// How the character after the digits ends a number of the plain shape (see cm_read_plain_number).
enum : uint8_t {
  CMO_PLAIN_NOT_END = 0,         // any other character: the general reader decides
  CMO_PLAIN_END_AT = 1,          // terminator, NUL, "+", "(": the cursor stays on it
  CMO_PLAIN_END_AFTER = 2,       // blank: the cursor goes past it
  CMO_PLAIN_END_PERCENT = 3,     // "%": percent, the cursor goes past it
  CMO_PLAIN_END_AT_IF_POINT = 4, // ",": ends a number that has a point, else not plain
};

// The number reader's tables, built once: their values never change, so every deal and thread
// shares them.
//
// decimals3[v] is the decimal part of the three digits of v (000 to 999) summed exactly as the
// general reader sums it: d x 10^-place added digit by digit from the first place, zeros
// skipped. A decimal part of one or two digits is the entry of its digits followed by zeros
// (adding nothing for a zero is what the reader does), and a longer one goes on from the entry
// of its first three digits with the same running sum, so the table changes no bit of any value
// while it spares the plain path its first three dependent additions.
struct cm_number_tables_t {
  uint16_t ct[256];                         // the class table (cm_init_char_types)
  uint8_t plain_end[256];                   // CMO_PLAIN_*, derived from ct
  double negpow[CMO_MAX_DECIMAL_PLACE + 1]; // 10^-k by orvex_ipow, for the decimal places
  double decimals3[1000];
  cm_number_tables_t();
};
inline const cm_number_tables_t &cm_number_tables() {
  static const cm_number_tables_t tables;
  return tables;
}

// The general reader: the number at start (past the blanks) in every notation, with every
// error; the cursor is left after the number. pars_dbl hands it whatever is not plain.
double cm_pars_dbl_general(cmop deal, char *start);

// A number of the plain shape, and where it ended (NULL: not of the plain shape).
struct cm_plain_number {
  double value;
  char *end;
};

// The most common shape of a number, read without the general reader's state machine: an
// optional sign, up to 15 integer digits (with thousands separators), an optional point with
// decimal digits, ended by a blank, "%", a terminator, NUL, "+", "(" or, after the point, ",".
// The value is computed exactly as the general reader computes it: the same exact integer part,
// the same running sum of d x 10^-place in the same order (its first three places from
// decimals3), then percent and sign, so both give the same double bit for bit. Any other shape
// (exponents, 32nds, long integer parts, errors) gives no end, and the general reader then
// reads the number from the start. Inline with pars_dbl, since numbers are read several times
// in most records and the call would cost a fifth of the read.
inline cm_plain_number cm_read_plain_number(char *start, const cm_number_tables_t &tables) {
  constexpr cm_plain_number kNotPlain{0.0, nullptr};
  auto digit_of = [](char c) { return static_cast<unsigned char>(c) - unsigned{'0'}; };
  char *p = start + (*start == '-' || *start == '+');
  // The integer digits, checked against the 15 that the exact part may hold only at the end
  // (more than 19 wrap the accumulator, but such a number is not plain anyway).
  uint64_t iexact = 0;
  const char *const digits_from = p;
  unsigned t;
  while ((t = digit_of(*p)) <= 9) {
    iexact = iexact * 10 + t;
    ++p;
  }
  int32_t idigits = static_cast<int32_t>(p - digits_from);
  // Thousands separators: a comma after digits followed by exactly three digits.
  while (*p == ',' && idigits > 0 && digit_of(p[1]) <= 9 && digit_of(p[2]) <= 9 &&
         digit_of(p[3]) <= 9 && digit_of(p[4]) > 9) {
    iexact = iexact * 1000 + digit_of(p[1]) * 100 + digit_of(p[2]) * 10 + digit_of(p[3]);
    idigits += 3;
    p += 4;
  }
  if (idigits > 15) return kNotPlain;
  double dpart = 0.0;
  const bool point = *p == '.';
  if (point) {
    ++p;
    unsigned first3 = 0;
    int32_t place = 0;
    for (; place < 3 && (t = digit_of(*p)) <= 9; ++p, ++place) first3 = first3 * 10 + t;
    if (place + idigits == 0) return kNotPlain;
    for (int32_t pad = place; pad < 3; ++pad) first3 *= 10;
    dpart = tables.decimals3[first3];
    for (; (t = digit_of(*p)) <= 9; ++p) {
      if (++place > CMO_MAX_DECIMAL_PLACE) return kNotPlain;
      if (t != 0) dpart += t * tables.negpow[place];
    }
  } else if (idigits == 0) {
    return kNotPlain;
  }
  // At most 15 digits: the value fits a signed integer, whose conversion is one instruction.
  double v = static_cast<double>(static_cast<int64_t>(iexact)) + dpart;
  switch (tables.plain_end[static_cast<unsigned char>(*p)]) {
  case CMO_PLAIN_END_AT: break;
  case CMO_PLAIN_END_AFTER: ++p; break;
  case CMO_PLAIN_END_PERCENT:
    v /= 100.0;
    ++p;
    break;
  case CMO_PLAIN_END_AT_IF_POINT:
    if (!point) return kNotPlain;
    break;
  default: return kNotPlain;
  }
  return {*start == '-' ? -v : v, p};
}

// Reads the number at the cursor; every fault is the syntax error "Invalid floating-point
// number <reason>" at the start of the number.
inline double pars_dbl(cmop deal) {
  const cm_number_tables_t &tables = cm_number_tables();
  char *p = deal->rec_cursor;
  while (tables.ct[static_cast<unsigned char>(*p)] == CMO_CT_BLANK) ++p;
  const cm_plain_number plain = cm_read_plain_number(p, tables);
  if (!plain.end) return cm_pars_dbl_general(deal, p);
  deal->rec_cursor = plain.end;
  return plain.value;
}
// The older notation with 32nds; called by pars_dbl only.
double old_pars_dbl(cmop deal);
// pars_dbl; a negative number is the syntax error "Illegal negative number".
double pars_dbl_noneg(cmop deal);
// 0 when no data is left or for NA (consumed), else pars_dbl.
double pars_dblna(cmop deal);
// pars_dblna, then an optional COLLARS with two numbers, read and dropped.
double pars_dblna_collars(cmop deal);
// pars_dbl times 0.01.
double pars_dbl_pctfrac(cmop deal);
// Replaces every "%" from the cursor to the end of the record by a blank; the cursor stays.
void pars_remove_pct_sign(cmop deal);
