// Field helpers of the ONX record readers and writers.
#pragma once

#include <cstdint>

// Reads `width` characters at `at` of the record as a decimal integer.
long onx_long(const char *record, int32_t at, int32_t width);
// Reads an implied-decimal field of `iw` integer and `dw` decimal characters at `at`.
double onx_dbl(const char *record, int32_t at, int32_t iw, int32_t dw);
// Copies `width` characters at `at` into `dest` and terminates it.
void onx_text(const char *record, int32_t at, int32_t width, char *dest);
// "T" is the only true flag.
int32_t onx_flag(const char *record, int32_t at);

// Writes `value` with `dw` decimals into `iw` integer and `dw` decimal characters at `at`,
// dropping the point; false (field left blank) when the value needs more characters.
bool onx_put_dbl(char *record, int32_t at, int32_t iw, int32_t dw, double value);
// Writes an integer right-justified at the width ("%*d"), or zero-padded with `zero_pad`.
bool onx_put_long(char *record, int32_t at, int32_t width, long value, bool zero_pad);
// Copies up to `width` characters of `text` (blank-padded on the right).
void onx_put_text(char *record, int32_t at, int32_t width, const char *text);
