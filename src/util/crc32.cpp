// CRC-32/BZIP2 by table look-up.
//
// The byte-at-a-time method (one table look-up per byte) runs at well under a byte per cycle.
// gen_crc32 instead uses "slicing by 16": sixteen tables, where table k gives the effect of a
// byte followed by k zero bytes, so sixteen input bytes are folded into the register with
// sixteen independent look-ups and one dependency chain per block. All sixteen tables are
// computed at compile time; there is nothing to build at run time and nothing to lock.
// Crc32XorSum gives the exclusive or of the CRCs of many short strings (the lines of a signed
// file) for about the cost of exclusive-oring their bytes together, with no per-length tables.
#include "util/crc32.h"

#include <array>
#include <cassert>
#include <cstdio>
#include <cstring>
#include <memory>

#include "util/case_files.h"

namespace {

constexpr uint32_t kPolynomial = 0x04C11DB7u;
constexpr uint32_t kInitialRegister = 0xFFFFFFFFu;
constexpr int kSlices = 16;

using CrcTables = std::array<std::array<uint32_t, 256>, kSlices>;

// Table 0 is the classic byte table; table k is table k-1 pushed through one more zero byte.
constexpr CrcTables make_crc_tables() {
  CrcTables t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t reg = i << 24;
    for (int bit = 0; bit < 8; ++bit)
      reg = (reg & 0x80000000u) ? (reg << 1) ^ kPolynomial : reg << 1;
    t[0][i] = reg;
  }
  for (int k = 1; k < kSlices; ++k)
    for (uint32_t i = 0; i < 256; ++i)
      t[k][i] = (t[k - 1][i] << 8) ^ t[0][t[k - 1][i] >> 24];
  return t;
}

constexpr CrcTables kCrcTables = make_crc_tables();
static_assert(kCrcTables[0][1] == kPolynomial);

// The four bytes at p as a number, the first byte most significant (the CRC's bit order).
inline uint32_t load_be32(const unsigned char *p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// Carries the register over the bytes with the compile-time tables, sixteen bytes a step.
uint32_t crc32_sliced(uint32_t reg, const unsigned char *p, size_t count) {
  const auto &t = kCrcTables;
  for (; count >= kSlices; p += kSlices, count -= kSlices) {
    const uint32_t a = reg ^ load_be32(p);
    reg = t[15][a >> 24] ^ t[14][(a >> 16) & 0xFF] ^ t[13][(a >> 8) & 0xFF] ^ t[12][a & 0xFF] ^
          t[11][p[4]] ^ t[10][p[5]] ^ t[9][p[6]] ^ t[8][p[7]] ^ t[7][p[8]] ^ t[6][p[9]] ^
          t[5][p[10]] ^ t[4][p[11]] ^ t[3][p[12]] ^ t[2][p[13]] ^ t[1][p[14]] ^ t[0][p[15]];
  }
  while (count--) reg = (reg << 8) ^ t[0][(reg >> 24) ^ *p++];
  return reg;
}

// The register before one zero bit step that gives `reg`: the polynomial's lowest bit is set
// and a shift leaves the lowest bit clear, so that bit tells whether the polynomial was added.
constexpr uint32_t unstep_zero_bit(uint32_t reg) {
  const uint32_t top = reg & 1u;
  return ((top ? reg ^ kPolynomial : reg) >> 1) | (top << 31);
}

// Four bytes from which, starting from a register of 0, the CRC reaches the initial register:
// the initial register taken back through 32 zero bits, most significant byte first. Placed
// before a string, they let a register started at 0 give the same register as a CRC started
// from the initial value (see Crc32XorSum::value()).
constexpr size_t kRegisterBytes = 4;

constexpr uint32_t make_register_word() {
  uint32_t reg = kInitialRegister;
  for (int bit = 0; bit < 32; ++bit) reg = unstep_zero_bit(reg);
  return reg;
}

constexpr uint32_t kRegisterWord = make_register_word();

constexpr std::array<unsigned char, kRegisterBytes> kRegisterPrefix = {
    static_cast<unsigned char>(kRegisterWord >> 24),
    static_cast<unsigned char>(kRegisterWord >> 16),
    static_cast<unsigned char>(kRegisterWord >> 8),
    static_cast<unsigned char>(kRegisterWord),
};

// The four prefix bytes, fed from a register of 0, must give the initial register.
constexpr bool register_prefix_reaches_initial() {
  uint32_t reg = 0;
  for (unsigned char byte : kRegisterPrefix) reg = (reg << 8) ^ kCrcTables[0][(reg >> 24) ^ byte];
  return reg == kInitialRegister;
}
static_assert(register_prefix_reaches_initial());

// The exclusive or of `b` into `a`, eight bytes a step.
void xor_into(unsigned char *a, const unsigned char *b, size_t count) {
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    x ^= y;
    std::memcpy(a + i, &x, 8);
  }
  for (; i < count; ++i) a[i] ^= b[i];
}

// Block size of whole-file CRCs: large enough that the per-read cost vanishes beside the CRC.
constexpr size_t kFileBlock = 65536;

} // namespace

uint32_t init_crc32(uint32_t table[256]) {
  for (int i = 0; i < 256; ++i) table[i] = kCrcTables[0][i];
  return kInitialRegister;
}

uint32_t add_crc32(const void *bytes, size_t count, uint32_t reg, const uint32_t table[256]) {
  const auto *p = static_cast<const unsigned char *>(bytes);
  for (size_t i = 0; i < count; ++i) reg = (reg << 8) ^ table[(reg >> 24) ^ p[i]];
  return reg;
}

uint32_t gen_crc32(const void *bytes, size_t count) {
  return ~crc32_sliced(kInitialRegister, static_cast<const unsigned char *>(bytes), count);
}

uint32_t cryp_getcrc(const void *bytes, size_t count) { return gen_crc32(bytes, count); }

// A read error ends the pass with 0 rather than with the CRC of the part that was read, which
// would pass for the CRC of the file.
uint32_t cryp_getcrc_file(const char *path) {
  FILE *fp = locase_fopen(path, "rb");
  if (!fp) return 0;
  static_assert(kFileBlock % kSlices == 0);
  std::array<unsigned char, kFileBlock> block;
  uint32_t reg = kInitialRegister;
  size_t got;
  while ((got = std::fread(block.data(), 1, block.size(), fp)) > 0)
    reg = crc32_sliced(reg, block.data(), got);
  const bool failed = std::ferror(fp) != 0;
  std::fclose(fp);
  return failed ? 0 : ~reg;
}

int cryp_get_endian() { return 1; }

// The buffer is left uncleared here: add() clears each part the first time a string reaches it.
Crc32XorSum::Crc32XorSum(size_t max_length)
    : size_(max_length + kRegisterBytes),
      sum_(std::make_unique_for_overwrite<unsigned char[]>(size_)) {}

void Crc32XorSum::add(const void *bytes, size_t count) {
  assert(count + kRegisterBytes <= size_);
  const size_t span = count + kRegisterBytes;
  unsigned char *start = sum_.get() + size_ - span;
  if (span > used_) {
    std::memset(start, 0, span - used_);
    used_ = span;
  }
  xor_into(start, kRegisterPrefix.data(), kRegisterBytes);
  xor_into(start + kRegisterBytes, static_cast<const unsigned char *>(bytes), count);
  odd_count_ = !odd_count_;
}

// The CRC register is linear: after bytes s it is R(s) = A^n(initial) ^ D(s), where A is the step
// of one zero byte, n the length of s, and D(s) the register that s gives from 0, which leading
// zero bytes do not change. D of the four prefix bytes is the initial register, so D(prefix, s)
// = A^n(initial) ^ D(s) = R(s), and the CRC of s is ~D(prefix, s). Over all strings, right-aligned
// in one buffer, the exclusive or of the CRCs is therefore D(buffer), complemented when the
// number of strings is odd. The untouched leading part of the buffer is all zeros and is skipped.
uint32_t Crc32XorSum::value() const {
  const uint32_t reg = crc32_sliced(0, sum_.get() + size_ - used_, used_);
  return odd_count_ ? ~reg : reg;
}
