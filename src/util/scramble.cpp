// The keyed byte substitution of enciphered data files: deriving the substitution pair from a
// key or seed, and transforming buffers with it.
#include "util/scramble.h"

#include <cstring>
#include <utility>

#include "util/crc32.h"

void cryp_basev(const char *key, unsigned char forward[256], unsigned char inverse[256]) {
  const size_t length = key ? std::strlen(key) : 0;
  cryp_basev_crc(gen_crc32(key, length), forward, inverse);
}

void cryp_basev_crc(uint32_t seed, unsigned char forward[256], unsigned char inverse[256]) {
  cryp_basev_crc2(seed, forward, inverse, 0);
}

// The work area W starts as the identity; every fourth place then receives the seed mixed with
// the CRC of the whole area as it stands, written least significant byte first whatever the
// machine's byte order, so the pair is the same on every platform. W then drives 256 exchanges
// in the forward table, and the inverse is written over W.
void cryp_basev_crc2(uint32_t seed, unsigned char forward[256], unsigned char inverse[256],
                     int reserved) {
  unsigned char *work = inverse;
  for (int i = 0; i < 256; ++i) work[i] = static_cast<unsigned char>(i);
  for (int i = 0; i < 256; i += 4) {
    const uint32_t value = seed ^ gen_crc32(work, 256);
    for (int b = 0; b < 4; ++b) work[i + b] = static_cast<unsigned char>(value >> (8 * b));
  }
  for (int i = 0; i < 256; ++i) forward[i] = static_cast<unsigned char>(i);
  for (int i = 0; i < 256; ++i) std::swap(forward[i], forward[work[i]]);
  for (int i = 0; i < 256; ++i) inverse[forward[i]] = static_cast<unsigned char>(i);
}

void cryp_transf(unsigned char *buffer, size_t count, const unsigned char table[256],
                 uint32_t start) {
  for (size_t j = 0; j < count; ++j) {
    const auto k = static_cast<unsigned char>(start + j);
    buffer[j] = static_cast<unsigned char>(table[static_cast<unsigned char>(buffer[j] - k)] + k);
  }
}
