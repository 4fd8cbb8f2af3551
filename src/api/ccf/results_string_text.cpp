// The text builder of the per-tranche results string.
#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "api/ccf/results_string.h"

// The buffer keeps at least one byte, so an empty text is still a terminated string.
spstr_text::spstr_text(std::vector<char> &buffer, int32_t &capacity)
    : buffer_(buffer), capacity_(capacity) {
  if (buffer_.empty()) buffer_.assign(1, '\0');
  buffer_[0] = '\0';
}

// An item of n characters needs n + 1 bytes: with 4 bytes of room, 4 characters already trigger
// growth. Formatting consumes args, hence the copy for the second pass. Growth can move the buffer
// and outdate earlier data() pointers.
void spstr_text::put(const char *format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const size_t room = buffer_.size() - length_;
  const int n = std::vsnprintf(buffer_.data() + length_, room, format, args);
  va_end(args);
  if (n >= 0 && static_cast<size_t>(n) >= room) {
    buffer_.resize(std::max(2 * buffer_.size(), length_ + static_cast<size_t>(n) + 1));
    capacity_ = static_cast<int32_t>(buffer_.size());
    std::vsnprintf(buffer_.data() + length_, buffer_.size() - length_, format, again);
  }
  va_end(again);
  if (n > 0) length_ += static_cast<size_t>(n);
}
