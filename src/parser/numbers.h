// Floating-point numbers of the deal language (`pars_dbl` and its variants) and the values that
// may be written either as a number or as a parenthesised expression. A number may carry a sign,
// thousands separators, a decimal part, a power-of-ten exponent, a trailing percent sign, a
// leading currency sign, or be a parenthesised constant expression; at error-check level 0 the
// older price notation in 32nds is read too (99-16 is 99.5, 99-16+ is 99.515625).
#pragma once

#include <cstdint>

#include "deal/deal.h"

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

// Reads the number at the cursor; every fault is the syntax error "Invalid floating-point
// number <reason>" at the start of the number.
double pars_dbl(cmop deal);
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
