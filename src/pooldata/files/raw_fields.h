// Raw field readers of fixed-width records: each advances its cursor past what it read.
// pool_read_str is with the connection's services (pooldata/pipe/pool_connection.h).
#pragma once

#include <cstdint>
#include <cstdio>

// File read, or with `in_mem` a copy of size x count bytes from the cursor `*pos`.
size_t pool_fread(void *buf, size_t size, size_t count, FILE *fp, char **pos, int32_t in_mem);
// File seek (64-bit), or with `in_mem` a move of the cursor by `offset` whatever the origin.
int32_t pool_fseek(FILE *fp, char **pos, int32_t offset, int32_t origin, int32_t in_mem);
// Four bytes, most significant first, as an IEEE single-precision number.
float pool_read_float(const char **cursor);
// Two bytes, most significant first, as a signed 16-bit integer.
int32_t pool_read_int(const char **cursor);
// One (signed) character.
int32_t pool_read_1ch(const char **cursor);
// Skips white space and copies the next word; the cursor stays on the character that ended it.
int32_t pool_read_word(const char **cursor, char *dest);
// `iwidth` integer characters and, with a positive `dwidth`, that many implied decimals
// (iwidth + dwidth at most 28).
double pool_parse_dbl(const char **cursor, int32_t iwidth, int32_t dwidth);
// `width` characters (at most 9) as a decimal integer.
long pool_parse_long(const char **cursor, int32_t width);
