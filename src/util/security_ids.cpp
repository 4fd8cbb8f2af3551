// Conversions between security identifiers (see util/security_ids.h).
#include "util/security_ids.h"

#include <cctype>
#include <cstring>
#include <string>

#include "util/check_digits.h"

namespace {

// The converted form: first character (Z for a digit), characters 3 to 9, 'M'.
void convert(const char *id, char *out) {
  out[0] = std::isdigit(static_cast<unsigned char>(id[0])) ? 'Z' : id[0];
  std::memcpy(out + 1, id + 2, 7);
  out[8] = 'M';
  out[9] = '\0';
}

} // namespace

int32_t cmo_cusip_to_musip(const char *id, char *out) {
  out[0] = '\0';
  if (!id || std::strlen(id) != 9) return 1;
  if (std::isdigit(static_cast<unsigned char>(id[0]))) {
    const int32_t check = cusip_chk_digit_validate(id);
    if (check == 2) return 1;
    if (check == 0) {
      std::memcpy(out, id, 10);
      return 0;
    }
  } else if (std::strcmp(id, "XXXXXXXXX") == 0) {
    std::memcpy(out, id, 10);
    return 0;
  }
  convert(id, out);
  return 0;
}

void cm_conv_cusip_to_isin(const char *cusip, const char *prefix, char *out) {
  out[0] = '\0';
  if (!cusip || !prefix) return;
  std::string isin = std::string(prefix) + cusip;
  if (std::strlen(cusip) == 8) {
    const int32_t digit = cusip_chk_digit_calc(cusip);
    if (digit < 0 || digit > 9) return;
    isin += static_cast<char>('0' + digit);
  }
  // Only eleven characters take a check digit: a longer text would not fit the 12-character ISIN.
  if (isin.size() != 11) return;
  const int32_t digit = isin_calc_check_digit(isin.c_str());
  if (digit < 0 || digit > 9) return;
  isin += static_cast<char>('0' + digit);
  std::memcpy(out, isin.c_str(), isin.size() + 1);
}

int32_t cmo_conv_isin_to_cusip(const char *isin, char *out) {
  out[0] = '\0';
  if (!isin || std::strlen(isin) < 2 + 9) return 0;
  std::memcpy(out, isin + 2, 9);
  out[9] = '\0';
  if (std::strncmp(isin, "US", 2) == 0) return 1;
  if (std::strncmp(isin, "CA", 2) != 0) out[0] = '\0';
  return 0;
}
