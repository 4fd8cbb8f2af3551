// The keyed byte substitution that enciphers data files.
//
// A key text (or a 32-bit seed) gives a permutation of the 256 byte values and its inverse, the
// substitution pair. A position-dependent transform applies one table of the pair to a buffer;
// transforming with the forward table and then, from the same start position, with the inverse
// table gives the bytes back. The datapipe enciphers with the forward table when it writes and
// deciphers with the inverse table when it reads.
#pragma once

#include <cstddef>
#include <cstdint>

// Fills the pair from the CRC-32 of the key text's bytes (terminator excluded), so the same key
// always gives the same pair. An absent key counts as empty.
void cryp_basev(const char *key, unsigned char forward[256], unsigned char inverse[256]);

// Fills the pair from a 32-bit seed: cryp_basev_crc2 with its last argument 0.
void cryp_basev_crc(uint32_t seed, unsigned char forward[256], unsigned char inverse[256]);

// Derives the permutation from the seed, using the inverse table as its work area, then writes
// the inverse over it. `reserved` is always 0.
void cryp_basev_crc2(uint32_t seed, unsigned char forward[256], unsigned char inverse[256],
                     int reserved);

// Transforms the buffer in place with one table of a pair: the byte at position j, with
// k = (start + j) mod 256, becomes (table[(byte - k) mod 256] + k) mod 256.
void cryp_transf(unsigned char *buffer, size_t count, const unsigned char table[256],
                 uint32_t start);
