// CRC-32 of byte buffers and whole files.
//
// The CRC is the published CRC-32/BZIP2: polynomial 0x04C11DB7 processed most significant bit
// first (no reflection of input or output), register started at 0xFFFFFFFF and complemented at
// the end. It signs database files, gives the short codes of over-long item names and seeds the
// byte substitution of enciphered data files. The check value, the CRC of the nine ASCII digits
// "123456789", is 0xFC891918.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// Fills the caller's 256-entry table (entry i: the register after shifting i, placed in the top
// byte, eight times through the polynomial) and returns the initial register value 0xFFFFFFFF.
uint32_t init_crc32(uint32_t table[256]);

// Carries the register over `count` bytes with the caller's table: for each byte,
// register = (register << 8) ^ table[(register >> 24) ^ byte]. The result is not complemented,
// so a CRC may be computed piecewise and complemented once at the end.
uint32_t add_crc32(const void *bytes, size_t count, uint32_t reg, const uint32_t table[256]);

// The CRC-32 of the bytes (0 for no bytes). Uses the process-wide tables, which are constants
// computed at compile time, so any thread may call it at any time.
uint32_t gen_crc32(const void *bytes, size_t count);

// The same as gen_crc32.
uint32_t cryp_getcrc(const void *bytes, size_t count);

// The CRC-32 of a whole file opened through the lower-casing open wrapper; 0 when the file
// cannot be opened or a read fails.
uint32_t cryp_getcrc_file(const char *path);

// Byte order of the machine: 1 when words are stored least significant byte first, 2 when most
// significant byte first. The engine runs on x86-64 and ARM64 Linux, so it is the constant 1.
int cryp_get_endian();

// The exclusive or of the CRC-32s of many byte strings, each of at most `max_length` bytes, as a
// file signature needs it for every line of a file. Instead of a CRC per string, which costs a
// start-up and a ragged end per short line, each string, preceded by four bytes that stand for
// the CRC's initial register, is exclusive-ored into one right-aligned buffer, and a single CRC
// is taken at the end (CRC-32 is linear; see value()). Equal to the exclusive or of gen_crc32 of
// every string added; 0 when none was added.
//
// Only the tail of the buffer that the longest string added has reached is ever cleared or
// folded, so a sum over a few short strings costs about their bytes, whatever max_length is.
class Crc32XorSum {
public:
  explicit Crc32XorSum(size_t max_length);
  // Adds one string; `count` must not exceed max_length.
  void add(const void *bytes, size_t count);
  uint32_t value() const;

private:
  size_t size_;                          // max_length plus the four bytes of the register
  std::unique_ptr<unsigned char[]> sum_; // the strings, right-aligned, exclusive-ored
  size_t used_ = 0;        // bytes at the end of sum_ that hold strings or zeros; the rest has
                           // not been cleared yet
  bool odd_count_ = false; // an odd number of strings has been added
};
