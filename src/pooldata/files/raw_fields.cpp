// Raw field readers of fixed-width records.
#include "pooldata/files/raw_fields.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

// The memory branch does not look for the end of the data: the caller must know that size x count
// bytes remain, and the full count is returned.
size_t pool_fread(void *buf, size_t size, size_t count, FILE *fp, char **pos, int32_t in_mem) {
  if (!in_mem) return std::fread(buf, size, count, fp);
  std::memcpy(buf, *pos, size * count);
  *pos += size * count;
  return count;
}

int32_t pool_fseek(FILE *fp, char **pos, int32_t offset, int32_t origin, int32_t in_mem) {
  if (!in_mem) return fseeko(fp, static_cast<off_t>(offset), origin);
  *pos += offset;
  return 0;
}

float pool_read_float(const char **cursor) {
  const auto *b = reinterpret_cast<const unsigned char *>(*cursor);
  // Built by shifts, so the host's byte order does not matter: 3F 80 00 00 gives 1.0.
  const uint32_t bits = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
  float value;
  std::memcpy(&value, &bits, sizeof value);
  *cursor += 4;
  return value;
}

int32_t pool_read_int(const char **cursor) {
  const auto *b = reinterpret_cast<const unsigned char *>(*cursor);
  *cursor += 2;
  // The 16-bit cast restores the sign: FF FE becomes -2.
  return static_cast<int16_t>(static_cast<uint16_t>((b[0] << 8) | b[1]));
}

int32_t pool_read_1ch(const char **cursor) {
  const signed char c = static_cast<signed char>(**cursor);
  *cursor += 1;
  return c;
}

// `dest` must have room for the longest word and its terminator; at the end of the text the word
// is empty.
int32_t pool_read_word(const char **cursor, char *dest) {
  const char *p = *cursor;
  while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
  char *out = dest;
  while (*p && !std::isspace(static_cast<unsigned char>(*p))) *out++ = *p++;
  *out = '\0';
  *cursor = p;
  return 0;
}

double pool_parse_dbl(const char **cursor, int32_t iwidth, int32_t dwidth) {
  char text[32];
  std::memcpy(text, *cursor, static_cast<size_t>(iwidth));
  int32_t n = iwidth;
  *cursor += iwidth;
  // The decimal point is not in the record and is put in here: widths 3 and 2 turn "12345" into
  // "123.45".
  if (dwidth > 0) {
    text[n++] = '.';
    std::memcpy(text + n, *cursor, static_cast<size_t>(dwidth));
    n += dwidth;
    *cursor += dwidth;
  }
  text[n] = '\0';
  return std::strtod(text, nullptr);
}

long pool_parse_long(const char **cursor, int32_t width) {
  char text[16];
  std::memcpy(text, *cursor, static_cast<size_t>(width));
  // Fields follow each other without a separator, so the copy needs its own end for strtol.
  text[width] = '\0';
  *cursor += width;
  return std::strtol(text, nullptr, 10);
}
