// Fixed-field encodings of the history records.
#include "pooldata/history/history_fields.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pooldata/pipe/pool_connection.h"

void hist_put_number(char *field, const char *format, double value, int32_t integer,
                     int32_t decimals) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  std::memcpy(field, text, integer);
  // The + 1 skips the printed point, so the format must print exactly `integer` characters before
  // it: 6.125 under "%6.3f" is stored as " 6125".
  std::memcpy(field + integer, text + integer + 1, decimals);
}

void hist_put_int(char *field, const char *format, long value, int32_t n) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  // No terminator is copied, so the next field stays intact.
  std::memcpy(field, text, n);
}

double hist_take_number(const char **cursor, int32_t integer, int32_t decimals) {
  char text[32];
  pool_read_str(cursor, text, integer);
  // Restores the dropped point: " 6125" split 2 and 3 reads as 6.125.
  text[integer] = '.';
  pool_read_str(cursor, text + integer + 1, decimals);
  return std::atof(text);
}

int32_t hist_take_int(const char **cursor, int32_t n) {
  char text[16];
  pool_read_str(cursor, text, n);
  // Leading zeros stay decimal, "045" giving 45; a blank field gives 0.
  return std::atoi(text);
}
