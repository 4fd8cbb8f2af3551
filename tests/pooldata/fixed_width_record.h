// A blank fixed-width record of a pool data file, ended by a newline, with fields written at
// their columns: for the tests of the fixed-record readers.
#pragma once

#include <string>

struct fixed_record {
  std::string text;
  // `width` characters in all, the newline included.
  explicit fixed_record(size_t width) : text(std::string(width - 1, ' ') + "\n") {}
  fixed_record &put(size_t at, const std::string &field) {
    text.replace(at, field.size(), field);
    return *this;
  }
};
