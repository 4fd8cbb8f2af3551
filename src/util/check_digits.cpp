// CUSIP and ISIN check digits: the character-value table shared by both rules, the CUSIP
// double-add-double sum and the ISIN Luhn sum over digit-expanded characters.
#include "util/check_digits.h"

#include <cstring>

namespace {

constexpr int32_t kNoValue = -1;

// Results of the calculations that are not check digits.
constexpr int32_t kBadLength = -1;
constexpr int32_t kBadCharacter = -2;

// Results of the CUSIP validation.
constexpr int32_t kValid = 0;
constexpr int32_t kWrongOrMissing = 1;
constexpr int32_t kRefused = 2;

// Value of one character, upper-cased first; kNoValue for a character outside the set.
int32_t char_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  switch (c) {
  case '*': return 36;
  case '@': return 37;
  case '_': return 37; // accepted as '@'
  case '#': return 38;
  default: return kNoValue;
  }
}

// The digit that brings a sum up to a multiple of 10.
int32_t complement_digit(int32_t sum) { return (10 - sum % 10) % 10; }

// Double-add-double over the first 8 characters: the values at even positions are doubled, and
// the digits of every result are added.
int32_t cusip_digit(const char *text) {
  int32_t sum = 0;
  for (int32_t pos = 1; pos <= 8; ++pos) {
    int32_t v = char_value(text[pos - 1]);
    if (v == kNoValue) return kBadCharacter;
    if (pos % 2 == 0) v *= 2;
    sum += v / 10 + v % 10;
  }
  return complement_digit(sum);
}

// Adds one digit at position `pos` from the right (1 is the rightmost): odd positions are
// doubled and a doubled digit of 10 or more counts as the sum of its two digits.
void add_luhn_digit(int32_t digit, int32_t pos, int32_t *sum) {
  if (pos % 2 == 1) {
    digit *= 2;
    if (digit >= 10) digit = digit / 10 + digit % 10;
  }
  *sum += digit;
}

} // namespace

int32_t cusip_chk_digit_calc(const char *text) {
  if (!text) return kBadLength;
  const size_t len = std::strlen(text);
  if (len < 8 || len > 9) return kBadLength;
  return cusip_digit(text);
}

int32_t cusip_chk_digit_validate(const char *text) {
  const int32_t digit = cusip_chk_digit_calc(text);
  if (digit < 0) return kRefused;
  if (std::strlen(text) == 8) return kWrongOrMissing;
  return text[8] == '0' + digit ? kValid : kWrongOrMissing;
}

int32_t isin_calc_check_digit(const char *text) {
  if (!text) return kBadLength;
  const size_t len = std::strlen(text);
  if (len < 11 || len > 12) return kBadLength;
  int32_t sum = 0;
  int32_t pos = 0;
  for (int32_t i = 10; i >= 0; --i) {
    const int32_t v = char_value(text[i]);
    if (v == kNoValue) return kBadCharacter;
    if (v < 10) {
      add_luhn_digit(v, ++pos, &sum);
    } else {
      // A two-digit value: its units digit stands further right than its tens digit.
      add_luhn_digit(v % 10, ++pos, &sum);
      add_luhn_digit(v / 10, ++pos, &sum);
    }
  }
  return complement_digit(sum);
}
