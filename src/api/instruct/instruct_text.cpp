/*
 * Formats twice, once to measure and once into the grown string; an empty or failed result leaves
 * the string unchanged.
 */
#include "api/instruct/instruct_text.h"

#include <cstdarg>
#include <cstdio>

void cm_instruct_printf(std::string &out, const char *fmt, ...) {
  va_list args;
  va_start(args, fmt);
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, fmt, args);
  va_end(args);
  if (n > 0) {
    const size_t at = out.size();
    // The extra byte takes vsnprintf's terminating NUL and is trimmed afterwards.
    out.resize(at + static_cast<size_t>(n) + 1);
    std::vsnprintf(out.data() + at, static_cast<size_t>(n) + 1, fmt, again);
    out.resize(at + static_cast<size_t>(n));
  }
  va_end(again);
}
