// Check digits of public security identifiers: the nine-character CUSIP (eight characters and a
// check digit; the modulus 10 "double-add-double" rule of CUSIP Global Services, ANSI X9.6) and
// the twelve-character ISIN (country code, national code and a check digit; the Luhn rule of
// ISO 6166 over the digits of the characters' values, letters as two digits).
//
// Character values: '0'-'9' are 0-9, 'A'-'Z' 10-35, '*' 36, '@' 37, '#' 38. Beyond the published
// rules, lower-case letters count as their upper-case forms and '_' counts as '@'. Any other
// character has no value and refuses the text. The caller's text is never changed.
#pragma once

#include <cstdint>

// The CUSIP check digit (0 to 9) of the first 8 characters of a text of 8 or 9 characters;
// -1 when the text is absent, shorter than 8 or longer than 9 characters; -2 when one of the
// first 8 characters has no value.
int32_t cusip_chk_digit_calc(const char *text);

// 0 when the text has 9 characters and its ninth is the right check digit; 1 when it has 8
// characters (no check digit) or its ninth is not the right digit; 2 when it is absent, its
// length is neither 8 nor 9, or one of its first 8 characters has no value.
int32_t cusip_chk_digit_validate(const char *text);

// The ISIN check digit (0 to 9) of the first 11 characters of a text of 11 or 12 characters (a
// twelfth character, the present check digit, is ignored); -1 for an absent text or any other
// length; -2 when one of the 11 characters has no value.
int32_t isin_calc_check_digit(const char *text);
