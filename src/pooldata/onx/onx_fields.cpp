// Field helpers of the ONX records.
#include "pooldata/onx/onx_fields.h"

#include <cstdio>
#include <cstring>

#include "pooldata/files/raw_fields.h"

// Converts between fixed-width record columns and C values, with offsets counted from 0 and no
// check of the record's length. The readers work on a local cursor, so fields can be read in any
// order. The writers format into a local buffer first and copy only a result of exactly the
// field's width, which leaves the caller's blanks in place on failure.
long onx_long(const char *record, int32_t at, int32_t width) {
  const char *cursor = record + at;
  return pool_parse_long(&cursor, width);
}

double onx_dbl(const char *record, int32_t at, int32_t iw, int32_t dw) {
  const char *cursor = record + at;
  return pool_parse_dbl(&cursor, iw, dw);
}

void onx_text(const char *record, int32_t at, int32_t width, char *dest) {
  std::memcpy(dest, record + at, static_cast<size_t>(width));
  dest[width] = '\0';
}

int32_t onx_flag(const char *record, int32_t at) { return record[at] == 'T' ? 1 : 0; }

bool onx_put_dbl(char *record, int32_t at, int32_t iw, int32_t dw, double value) {
  char text[64];
  if (iw == 0) { // a fraction below 1: the decimals that follow "0."
    // With ten decimals, 0.25 prints as "0.2500000000" and the digits after the point are copied.
    // Negative values and those that round to 1 fail the test.
    const int n = std::snprintf(text, sizeof text, "%.*f", dw, value);
    if (n != dw + 2 || text[0] != '0') return false;
    std::memcpy(record + at, text + 2, static_cast<size_t>(dw));
    return true;
  }
  // For two and four digits, 2.75 prints as " 2.7500" and is stored as " 27500".
  const int n = std::snprintf(text, sizeof text, "%*.*f", iw + (dw > 0 ? dw + 1 : 0), dw, value);
  if (n != iw + (dw > 0 ? dw + 1 : 0)) return false; // more digits than the field holds
  std::memcpy(record + at, text, static_cast<size_t>(iw));
  if (dw > 0) std::memcpy(record + at + iw, text + iw + 1, static_cast<size_t>(dw));
  return true;
}

bool onx_put_long(char *record, int32_t at, int32_t width, long value, bool zero_pad) {
  char text[32];
  const int n = std::snprintf(text, sizeof text, zero_pad ? "%0*ld" : "%*ld", width, value);
  if (n != width) return false;
  std::memcpy(record + at, text, static_cast<size_t>(width));
  return true;
}

void onx_put_text(char *record, int32_t at, int32_t width, const char *text) {
  const size_t n = text ? std::strlen(text) : 0;
  for (int32_t i = 0; i < width; ++i)
    record[at + i] = static_cast<size_t>(i) < n ? text[i] : ' ';
}
