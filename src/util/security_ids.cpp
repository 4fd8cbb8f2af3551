// The M-suffixed internal identifier form (see util/security_ids.h).
#include "util/security_ids.h"

#include <cctype>
#include <cstring>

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
