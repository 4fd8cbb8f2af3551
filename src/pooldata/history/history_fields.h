// The fixed-field encodings shared by the history data, header and CUSIP-table records: numbers
// written with their decimal point dropped and read back through the connection's fixed-field
// reader.
#pragma once

#include <cstdint>

// Writes `value` printed with `format` (a "%W.Df" layout) as its first `integer` characters and
// the `decimals` characters after its point.
void hist_put_number(char *field, const char *format, double value, int32_t integer,
                     int32_t decimals);
// Writes the first `n` characters of `value` printed with `format`.
void hist_put_int(char *field, const char *format, long value, int32_t n);
// Reads `integer` characters, a point and `decimals` characters from the cursor as a number.
double hist_take_number(const char **cursor, int32_t integer, int32_t decimals);
// Reads `n` characters from the cursor as a decimal integer.
int32_t hist_take_int(const char **cursor, int32_t n);
