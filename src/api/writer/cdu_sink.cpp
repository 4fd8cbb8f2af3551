// The output sink of the update-file writers and the number-trimming helpers they share.
#include "api/writer/cdu_sink.h"

#include <cstdarg>
#include <cstring>
#include <vector>

#include "deal/errors/errdie.h"
#include "util/text.h"

// Formatted text is built at full length first, then passes through put, which writes the stream
// before the memory copy; if cm_errdie returns after a failed write, the memory cursor stays put.
void cdu_sink::put(const std::string &text) {
  if (fp && (std::fputs(text.c_str(), fp) < 0 || std::fflush(fp) != 0)) {
    cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, ORVEXSYS_FM_PRINTF_FILE_MSG, "", "");
    return;
  }
  if (mem) {
    // The terminator is copied but not counted in the advance, so the next fragment overwrites it:
    // "ab" then "c" leaves "abc". The buffer needs room for that extra byte.
    std::memcpy(mem, text.c_str(), text.size() + 1);
    mem += text.size();
  }
}

namespace {

std::string vformat(const char *format, va_list args) {
  va_list again;
  // The measuring pass uses up args, so the printing pass needs its own copy.
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  std::vector<char> buffer(static_cast<size_t>(n > 0 ? n : 0) + 1);
  std::vsnprintf(buffer.data(), buffer.size(), format, again);
  va_end(again);
  // A format error (negative n) yields an empty text.
  return std::string(buffer.data(), static_cast<size_t>(n > 0 ? n : 0));
}

} // namespace

void cdu_sink::putf(const char *format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = vformat(format, args);
  va_end(args);
  put(text);
}

std::string cdu_format(const char *format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = vformat(format, args);
  va_end(args);
  return text;
}

std::string cdu_trimmed(std::string number) {
  trim_float_decimals(number.data(), static_cast<int32_t>(number.size()));
  // Going through c_str() ends the result at the first terminator, dropping any leftover tail
  // after in-place trimming.
  return number.c_str();
}

// With limit 8, 0.250000000000 becomes 0.2500.
std::string cdu_trimmed_limited(std::string number, int32_t limit) {
  trim_float_decimals_limited(number.data(), static_cast<int32_t>(number.size()), limit);
  return number.c_str();
}
